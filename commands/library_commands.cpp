#include "commands/commands.h"

namespace tw {

namespace {

// The patch library's commands: they open no window, MIDI port, sound card or
// printer, so tonewright runs them itself. In the order --help lists them.
constexpr const CommandForm* commands[] = {&IMPORT, &FIND, &NAME, &TAG, &FAVOURITE, &NOTE, &DELETE, &DIFF, &BANK};

} // namespace

std::span<const CommandForm* const> library_commands() {
    return commands;
}

const CommandForm* command_named(std::span<const CommandForm* const> forms, const std::string& word) {
    for (const CommandForm* c : forms)
        if (word == c->name) return c;
    return nullptr;
}

} // namespace tw
