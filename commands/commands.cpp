#include "commands/commands.h"

namespace tw {

namespace {

// In the order tonewright --help lists them, each section apart.
constexpr const CommandForm* commands[] = {&CAPTURE, &RESTORE, &SEND,   &PLAY,      &SPLIT,  &JOIN,
                                           &SHOW,    &RENDER,  &IMPORT, &FIND,      &NAME,   &TAG,
                                           &FAVOURITE, &NOTE, &DELETE, &DIFF, &BANK};

} // namespace

std::span<const CommandForm* const> all_commands() {
    return commands;
}

bool is_command(const std::string& word) {
    for (const CommandForm* c : commands)
        if (word == c->name) return true;
    return false;
}

int run_command(const std::string& name, const std::vector<std::string>& args) {
    for (const CommandForm* c : commands)
        if (name == c->name) return c->run(args);
    return 2;
}

std::string command_names(bool library) {
    std::string names;
    for (const CommandForm* c : commands)
        if ((c->section == Section::library) == library) names += (names.empty() ? "" : "|") + std::string(c->name);
    return names;
}

std::string commands_usage(Section section) {
    std::string text;
    for (const CommandForm* c : commands)
        if (c->section == section) text += command_line(*c);
    return text;
}

} // namespace tw
