// The commands given as tonewright's first argument: the whole bank of a
// Juno-106 backed up, restored, converted and shown. Each returns the exit
// status: 0 done, 1 failed at run time (nothing taken is lost), 2 bad
// arguments, port or file.
//
// A new command: its CommandForm (command_args.h) and run function in a file
// of its own in commands/, the form declared here and added to `device_commands` in
// commands.cpp (or, for a command that opens no device, in
// library_commands.cpp);
// tonewright --help lists it from there, and a test holds README.md and
// dist/tonewright.1 to naming it and its options.
#pragma once

#include "commands/command_args.h"

#include <span>
#include <string>
#include <vector>

namespace tw {

// Every command, in the order tonewright --help lists them (commands.cpp, in
// tonewright-devices).
std::span<const CommandForm* const> all_commands();
// The commands tonewright runs itself, as they need no window, MIDI, sound or
// printer: split, join, show and the patch library's (library_commands.cpp).
std::span<const CommandForm* const> front_commands();
// The patch library's commands (library_commands.cpp), in the order --help
// lists them.
std::span<const CommandForm* const> library_commands();
// The form named `word` among `forms`; nullptr when none.
const CommandForm* command_named(std::span<const CommandForm* const> forms,
                                 const std::string& word);

// True when `word` names a command.
bool is_command(const std::string& word);
// Runs command `name` with the arguments after it.
int run_command(const std::string& name, const std::vector<std::string>& args);

// Where tonewright --help lists a command: among the bank's, or the patch
// library's (those of library_commands).
enum class Section { bank, library };

// tonewright --help's lines of the commands: "capture|restore|..." (the
// bank's) or "import|find|..." (the patch library's, `library`), and the list
// of a section's, one synopsis and what it does each.
std::string command_names(bool library);
std::string commands_usage(Section section);

extern const CommandForm CAPTURE, RESTORE, SEND, PLAY, SPLIT, JOIN, SHOW, RENDER;
extern const CommandForm IMPORT, FIND, NAME, TAG, FAVOURITE, NOTE, DELETE, DIFF, BANK, VARY, MORPH,
    CROSS;

int capture_command(const CommandArgs& a);
int restore_command(const CommandArgs& a);
int send_command(const CommandArgs& a);
int play_command(const CommandArgs& a);
int split_command(const CommandArgs& a);
int join_command(const CommandArgs& a);
int show_command(const CommandArgs& a);
int render_command(const CommandArgs& a);
// The patch library's commands.
int import_command(const CommandArgs& a);
int find_command(const CommandArgs& a);
int name_command(const CommandArgs& a);
int tag_command(const CommandArgs& a);
int favourite_command(const CommandArgs& a);
int note_command(const CommandArgs& a);
int delete_command(const CommandArgs& a);
int diff_command(const CommandArgs& a);
int bank_command(const CommandArgs& a);
// New patches made from the library's.
int vary_command(const CommandArgs& a);
int morph_command(const CommandArgs& a);
int cross_command(const CommandArgs& a);

} // namespace tw
