// tonewright diff PATCH PATCH: two parameter listings side by side.
#include "commands/commands.h"
#include "host/console/console_host.h"
#include "commands/library_args.h"
#include "commands/patch_listing.h"
#include "commands/patch_ref.h"

#include <cstdio>

namespace tw {

const CommandForm DIFF = {
    .name = "diff",
    .operands = "PATCH PATCH",
    .summary = "two listings side by side",
    .usage =
        "Usage: tonewright diff PATCH PATCH [--library FILE]\n"
        "\n"
        "Prints the two patches' parameter listings (as F7 prints them) side by side;\n"
        "a line whose values differ begins with *. PATCH is a library id (as find\n"
        "prints it), a patch file (.jno) or FILE:A11 for a slot of a bank file; files\n"
        "are read as they are, without the library.\n"
        "\n",
    .status =
        "0 done (the same or not), 2 bad arguments, a patch that is not there or a\n"
        "library that cannot be opened.",
    .section = Section::library,
    .files = 2,
    .options = "--library",
    .run = diff_command,
};

namespace {

constexpr std::size_t SECOND_LISTING_AT = 36; // the listing's lines are at most 34 characters

} // namespace

int diff_command(const std::vector<std::string>& args) {
    CommandArgs a;
    if (int status = begin_command(DIFF, args, a); status >= 0) return status;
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
        std::string padded = l;
        if (padded.size() < SECOND_LISTING_AT) padded.resize(SECOND_LISTING_AT, ' ');
        std::string line = std::string(l == r ? "  " : "* ") + padded + r;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

} // namespace tw
