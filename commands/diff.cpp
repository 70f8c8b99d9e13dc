// tonewright diff PATCH PATCH: two parameter listings side by side.
#include "commands/commands.h"
#include "commands/library_args.h"
#include "commands/patch_listing.h"
#include "commands/patch_ref.h"
#include "host/console/console_host.h"

#include <algorithm>
#include <cstdio>

namespace tw {

const CommandForm DIFF = {
    .name = "diff",
    .operands = "PATCH PATCH",
    .summary = "two listings side by side",
    .usage = "Usage: tonewright diff PATCH PATCH [--library FILE]\n"
             "\n"
             "Prints the two patches' parameter listings (as F7 prints them) side by side;\n"
             "a line whose values differ begins with *. PATCH is a library id (as find\n"
             "prints it), a patch file (.jno) or FILE:A11 for a slot of a bank file; files\n"
             "are read as they are, without the library.\n"
             "\n",
    .status = "0 done (the same or not), 2 bad arguments, a patch that is not there or a\n"
              "library that cannot be opened.",
    .options = "--library",
    .run = diff_command,
};

namespace {

constexpr std::size_t COLUMN =
    36; // the listing's lines are at most 34 characters, but for a long name

// Characters of UTF-8 text (the columns a terminal gives it).
std::size_t characters(const std::string& s) {
    return std::size_t(
        std::count_if(s.begin(), s.end(), [](char ch) { return (ch & 0xC0) != 0x80; }));
}

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

} // namespace

int diff_command(const CommandArgs& a) {
    std::unique_ptr<PatchLibrary> lib;
    PatchRef p[2];
    for (int k = 0; k < 2; ++k) {
        PatchId id = 0;
        std::error_code ec;
        if (!lib && is_library_id(a.files[std::size_t(k)], id)) {
            lib = open_command_library(DIFF, a, PatchLibrary::Access::read_only);
            if (!lib) return 2;
        }
        std::string error;
        if (!resolve_patch(lib.get(), a.files[std::size_t(k)], false, p[k], error)) {
            library_tell(DIFF, error);
            return 2;
        }
    }
    ConsoleHost host; // the emulated PC's, for the printed listing
    std::vector<std::string> left = listing_lines(patch_listing(host, p[0].body, p[0].name));
    std::vector<std::string> right = listing_lines(patch_listing(host, p[1].body, p[1].name));
    for (std::size_t k = 0; k < std::max(left.size(), right.size()); ++k) {
        const std::string l = k < left.size() ? left[k] : "", r = k < right.size() ? right[k] : "";
        const std::string mark = l == r ? "  " : "* ";
        // A name line wider than its column (a library name given whole):
        // the right one on a line of its own below, in its column.
        if (l.rfind(" INSTRUMENT NAME - ", 0) == 0 && characters(l) + 1 > COLUMN) {
            std::printf("%s%s\n%s%s\n", mark.c_str(), trimmed(l).c_str(),
                        std::string(COLUMN + 2, ' ').c_str(), trimmed(r).c_str());
            continue;
        }
        const std::string padded = l + std::string(COLUMN - std::min(COLUMN, characters(l)), ' ');
        std::string line = mark + padded + r;
        std::printf("%s\n", trimmed(line).c_str());
    }
    return 0;
}

} // namespace tw
