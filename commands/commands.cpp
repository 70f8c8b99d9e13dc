#include "commands/commands.h"

namespace tw {

namespace {

struct Command {
    const char* name;
    int (*run)(const std::vector<std::string>&);
};

constexpr Command all_commands[] = {
    {"capture", capture_command}, {"restore", restore_command}, {"send", send_command},
    {"split", split_command},     {"join", join_command},       {"show", show_command},
    {"import", import_command},   {"find", find_command},       {"name", name_command},
    {"tag", tag_command},         {"favourite", favourite_command}, {"diff", diff_command},
    {"bank", bank_command},
};

} // namespace

bool is_command(const std::string& word) {
    for (const Command& c : all_commands)
        if (word == c.name) return true;
    return false;
}

int run_command(const std::string& name, const std::vector<std::string>& args) {
    for (const Command& c : all_commands)
        if (name == c.name) return c.run(args);
    return 2;
}

} // namespace tw
