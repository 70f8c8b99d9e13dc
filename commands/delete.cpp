// tonewright delete: patches taken out of the library with their places.
#include "commands/commands.h"
#include "commands/library_args.h"
#include "commands/patch_ref.h"
#include "patchlib/patch_text.h"

#include <algorithm>
#include <cstdio>

namespace tw {

const CommandForm DELETE = {
    .name = "delete",
    .operands = "PATCH...",
    .summary = "patches out of the library, with their places",
    .usage = "Usage: tonewright delete PATCH... [--from-banks] [--library FILE]\n"
             "\n"
             "Deletes the patches from the library, each with every place it was found,\n"
             "its tags and its note. A patch that stands in a library bank is named and\n"
             "kept, unless --from-banks is given. PATCH is a library id (as find prints\n"
             "it), a patch file (.jno) or FILE:A11 for a slot of a bank file, whose\n"
             "patch is in the library. Says in one line what it did.\n"
             "\n"
             "  --from-banks       also delete patches that stand in library banks,\n"
             "                     emptying their slots\n",
    .status = "0 done, 1 a patch was kept because it stands in a library bank, or the\n"
              "library could not be written (then nothing is deleted), 2 bad arguments,\n"
              "a patch that is not in the library or a library that cannot be opened or\n"
              "is read-only.",
    .options = "--from-banks --library",
    .run = delete_command,
};

namespace {

// Bounds the length of the line only; every patch is still deleted or kept as decided.
constexpr std::size_t NAMED_AT_MOST = 10; // patches named in the line; the rest counted

// `4 "live A11", 5 "b A12"`, the first few of them, escaped for a terminal.
std::string named(const std::vector<LibraryPatch>& patches, const std::vector<std::string>& after) {
    // `after` runs parallel to `patches`, its entry k following the name of patch k; an empty list
    // adds nothing. With 12 patches, ten are named and the text ends in " and 2 more".
    std::string out;
    for (std::size_t k = 0; k < patches.size() && k < NAMED_AT_MOST; ++k) {
        out +=
            (k ? ", " : "") + std::to_string(patches[k].id) + " \"" + shown(patches[k].name) + "\"";
        if (k < after.size()) out += after[k];
    }
    if (patches.size() > NAMED_AT_MOST)
        out += " and " + std::to_string(patches.size() - NAMED_AT_MOST) + " more";
    return out;
}

std::string counted(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

// Works in two passes: the first resolves every word and sorts the patches into `gone` and `kept`
// without touching the library, the second removes all of `gone` in one transaction. The line
// printed at the end is built from the copies read in the first pass, since the rows themselves
// are deleted by then.
int delete_command(const CommandArgs& a) {
    auto lib = open_command_library(DELETE, a, PatchLibrary::Access::read_write);
    if (!lib) return 2;
    const bool from_banks = a.has("--from-banks");
    // Every PATCH found before anything is deleted: a word that names none
    // deletes nothing.
    std::vector<LibraryPatch> gone, kept;
    std::vector<std::string> kept_where;
    std::string error;
    for (const std::string& word : a.files) {
        PatchRef ref;
        if (!resolve_patch(lib.get(), word, false, ref, error)) {
            library_tell(DELETE, error);
            return 2;
        }
        // A patch file can be read without trouble and still match nothing in the library; only a
        // patch with an id can be deleted.
        if (!ref.id) {
            library_tell(DELETE, word + ": its patch is not in the library");
            return 2;
        }
        // The same patch may be named twice, say by its id and by a file that holds it. Comparing
        // ids keeps it in one list once, so it is removed once and the counts in the final line
        // stay right.
        auto same = [&](const LibraryPatch& p) { return p.id == *ref.id; };
        if (std::any_of(gone.begin(), gone.end(), same) ||
            std::any_of(kept.begin(), kept.end(), same))
            continue;
        LibraryPatch p;
        std::vector<PatchLibrary::BankPlace> banks;
        // A failure to read the library ends with 1, unlike a bad word, which ends with 2; nothing
        // has been deleted in either case.
        if (!lib->get(*ref.id, p, error) || !lib->banks_holding(*ref.id, banks, error)) {
            library_tell(DELETE, error);
            return 1;
        }
        if (!banks.empty() && !from_banks) {
            // Names the first place and counts the rest: a patch in three slots gives " (bank Live
            // A11 and 2 other slots)". The bracket opened here is closed when the text is stored
            // in `kept_where`, which must grow in step with `kept`.
            std::string where =
                " (bank " + shown(banks.front().bank) + " " + slot_name(banks.front().slot);
            if (banks.size() > 1)
                where += " and " + counted(banks.size() - 1, "other slot", "other slots");
            kept.push_back(p);
            kept_where.push_back(where + ")");
        } else {
            gone.push_back(p);
        }
    }
    // All or none: the patches deleted together.
    bool ok = lib->begin(error);
    // Once a step has failed, `ok` skips the remaining removals and the commit, so `error` still
    // holds the first failure when it is told. With `gone` empty the transaction is begun and
    // committed without a removal.
    for (const LibraryPatch& p : gone)
        ok = ok && lib->remove(p.id, from_banks, error);
    ok = ok && lib->commit(error);
    if (!ok) {
        lib->rollback();
        library_tell(DELETE, error + "; nothing deleted");
        return 1;
    }
    // Adds up the places as they were counted when each patch was read, before its removal.
    int places = 0;
    for (const LibraryPatch& p : gone)
        places += p.places;
    std::string line =
        gone.empty() ? std::string("deleted nothing")
                     : "deleted " + counted(gone.size(), "patch", "patches") + " with " +
                           counted(std::size_t(places), "place", "places") + ": " + named(gone, {});
    if (!kept.empty())
        line += "; kept " + counted(kept.size(), "patch that stands", "patches that stand") +
                " in a library bank: " + named(kept, kept_where) +
                " (--from-banks deletes them from the banks too)";
    std::printf("%s\n", line.c_str());
    // One kept patch is enough for status 1, even when others were deleted; a script can't take 1
    // to mean that nothing changed.
    return kept.empty() ? 0 : 1;
}

} // namespace tw
