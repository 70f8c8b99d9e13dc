// The commands given as tonewright's first argument: the whole bank of a
// Juno-106 backed up, restored, converted and shown. Each returns the exit
// status: 0 done, 1 failed at run time (nothing taken is lost), 2 bad
// arguments, port or file.
#pragma once

#include <string>
#include <vector>

namespace tw {

// True when `word` names a command.
bool is_command(const std::string& word);
// Runs command `name` with the arguments after it.
int run_command(const std::string& name, const std::vector<std::string>& args);

int capture_command(const std::vector<std::string>& args);
int restore_command(const std::vector<std::string>& args);
int send_command(const std::vector<std::string>& args);
int split_command(const std::vector<std::string>& args);
int join_command(const std::vector<std::string>& args);
int show_command(const std::vector<std::string>& args);
// The patch library's commands.
int import_command(const std::vector<std::string>& args);
int find_command(const std::vector<std::string>& args);
int name_command(const std::vector<std::string>& args);
int tag_command(const std::vector<std::string>& args);
int favourite_command(const std::vector<std::string>& args);
int diff_command(const std::vector<std::string>& args);
int bank_command(const std::vector<std::string>& args);

} // namespace tw
