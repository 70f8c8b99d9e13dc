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

const char* commands_usage() {
    return "Commands (each with --help):\n"
           "  tonewright capture BANK.syx [--midi PORT]\n"
           "                     store every patch dump in its slot of BANK.syx\n"
           "  tonewright restore BANK.syx [--from A11] [--midi PORT] [--channel N]\n"
           "                     send the bank back slot by slot, verified\n"
           "  tonewright send FILE [--patch A11] [--midi PORT] [--channel N]\n"
           "                     send one patch, as F6 does\n"
           "  tonewright split BANK.syx DIR   the bank as DIR/A11.jno .. DIR/B88.jno\n"
           "  tonewright join DIR BANK.syx    patch files named by slot into a bank\n"
           "  tonewright show FILE [--patch A11]\n"
           "                     the parameter listing of F7, or one line a slot\n";
}

} // namespace tw
