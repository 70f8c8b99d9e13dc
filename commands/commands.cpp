#include "commands/commands.h"

#include <iterator>

namespace tw {

namespace {

// The commands that run in tonewright-devices, in the order tonewright --help
// lists them; the patch library's follow them (library_commands.cpp).
constexpr const CommandForm* device_commands[] = {&CAPTURE, &RESTORE, &SEND, &PLAY,
                                                  &SPLIT,   &JOIN,    &SHOW, &RENDER};

const std::vector<const CommandForm*> commands = [] {
    std::vector<const CommandForm*> all(std::begin(device_commands), std::end(device_commands));
    all.insert(all.end(), library_commands().begin(), library_commands().end());
    return all;
}();

} // namespace

std::span<const CommandForm* const> all_commands() {
    return commands;
}

bool is_command(const std::string& word) {
    return command_named(commands, word) != nullptr;
}

int run_command(const std::string& name, const std::vector<std::string>& args) {
    const CommandForm* c = command_named(commands, name);
    return c ? c->run(args) : 2;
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
