#include "commands/commands.h"

#include <algorithm>
#include <iterator>

namespace tw {

namespace {

// The commands that run in tonewright-devices, in the order tonewright --help
// lists them; those tonewright runs itself follow them (library_commands.cpp).
constexpr const CommandForm* device_commands[] = {&CAPTURE, &RESTORE, &SEND, &PLAY, &RENDER};

// Made at the first call, after the lists it is made of.
std::span<const CommandForm* const> every() {
    static const std::vector<const CommandForm*> all = [] {
        std::vector<const CommandForm*> v(std::begin(device_commands), std::end(device_commands));
        v.insert(v.end(), front_commands().begin(), front_commands().end());
        return v;
    }();
    return all;
}

Section section_of(const CommandForm* c) {
    const std::span<const CommandForm* const> library = library_commands();
    return std::find(library.begin(), library.end(), c) != library.end() ? Section::library
                                                                         : Section::bank;
}

} // namespace

std::span<const CommandForm* const> all_commands() {
    return every();
}

bool is_command(const std::string& word) {
    return command_named(every(), word) != nullptr;
}

int run_command(const std::string& name, const std::vector<std::string>& args) {
    const CommandForm* c = command_named(every(), name);
    return c ? run_form(*c, args) : 2;
}

std::string command_names(bool library) {
    std::string names;
    for (const CommandForm* c : every())
        if ((section_of(c) == Section::library) == library)
            names += (names.empty() ? "" : "|") + std::string(c->name);
    return names;
}

std::string commands_usage(Section section) {
    std::string text;
    for (const CommandForm* c : every())
        if (section_of(c) == section) text += command_line(*c);
    return text;
}

} // namespace tw
