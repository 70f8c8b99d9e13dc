#include "commands/commands.h"

namespace tw {

namespace {

// The patch library's commands parse their words with a LibraryForm of their
// own (library_args.h); here they are named, and listed in --help by hand.
constexpr CommandForm IMPORT{.name = "import", .library = true, .run = import_command};
constexpr CommandForm FIND{.name = "find", .library = true, .run = find_command};
constexpr CommandForm NAME{.name = "name", .library = true, .run = name_command};
constexpr CommandForm TAG{.name = "tag", .library = true, .run = tag_command};
constexpr CommandForm FAVOURITE{.name = "favourite", .library = true, .run = favourite_command};
constexpr CommandForm NOTE{.name = "note", .library = true, .run = note_command};
constexpr CommandForm DELETE{.name = "delete", .library = true, .run = delete_command};
constexpr CommandForm DIFF{.name = "diff", .library = true, .run = diff_command};
constexpr CommandForm BANK{.name = "bank", .library = true, .run = bank_command};

constexpr const CommandForm* commands[] = {&CAPTURE, &RESTORE, &SEND,   &PLAY,      &SPLIT,
                                           &JOIN,    &SHOW,    &RENDER, &IMPORT,    &FIND,
                                           &NAME,    &TAG,     &FAVOURITE, &NOTE, &DELETE,
                                           &DIFF,    &BANK};

// The synopsis at the start of a line, what the command does beside it at
// this column when both fit in 80 columns, else below it at SUMMARY_BELOW.
constexpr std::size_t SUMMARY_BESIDE = 34;
constexpr std::size_t SUMMARY_BELOW = 21;
constexpr std::size_t LINE_WIDTH = 80;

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
        if ((*c->summary == '\0') == library) names += (names.empty() ? "" : "|") + std::string(c->name);
    return names;
}

std::string commands_usage() {
    std::string text;
    for (const CommandForm* c : commands) {
        if (!*c->summary) continue;
        std::string line = std::string("  tonewright ") + c->name;
        if (*c->operands) line += std::string(" ") + c->operands;
        if (c->patch) line += " [--patch A11]";
        if (c->from) line += " [--from A11]";
        if (c->midi) line += " [--midi PORT]";
        if (c->channel) line += " [--channel N]";
        if (c->notes) line += " [--notes NOTES]";
        const std::string summary = c->summary;
        if (line.size() + 3 <= SUMMARY_BESIDE && SUMMARY_BESIDE + summary.size() <= LINE_WIDTH)
            line.resize(SUMMARY_BESIDE, ' ');
        else
            line += "\n" + std::string(SUMMARY_BELOW, ' ');
        text += line + summary + "\n";
    }
    return text;
}

} // namespace tw
