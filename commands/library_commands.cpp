#include "commands/commands.h"

#include <iterator>

namespace tw {

namespace {

// The commands of bank files that open no port (split, join, show), in the
// order --help lists them after those that do.
constexpr const CommandForm* bank_file_commands[] = {&SPLIT, &JOIN, &SHOW};

// The patch library's commands. Neither these nor those above open a window,
// MIDI port, sound card or printer, so tonewright runs them itself. In the
// order --help lists them.
constexpr const CommandForm* commands[] = {&IMPORT, &FIND, &NAME, &TAG,  &FAVOURITE, &NOTE,
                                           &DELETE, &DIFF, &BANK, &VARY, &MORPH,     &CROSS};

} // namespace

std::span<const CommandForm* const> front_commands() {
    // Made at the first call: the list of all (commands.cpp) is made of it.
    static const std::vector<const CommandForm*> own = [] {
        std::vector<const CommandForm*> all(std::begin(bank_file_commands),
                                            std::end(bank_file_commands));
        all.insert(all.end(), std::begin(commands), std::end(commands));
        return all;
    }();
    return own;
}

std::span<const CommandForm* const> library_commands() {
    return commands;
}

const CommandForm* command_named(std::span<const CommandForm* const> forms,
                                 const std::string& word) {
    for (const CommandForm* c : forms)
        if (word == c->name) return c;
    return nullptr;
}

} // namespace tw
