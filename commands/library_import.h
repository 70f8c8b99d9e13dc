// One file's patches into the library, in one transaction: a kill or a full
// disk leaves the library with all of the file's patches or none.
#pragma once

#include "patchlib/patch_library.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace tw {

struct ImportCount {
    std::int64_t files = 0;    // files read
    std::int64_t partly = 0;   // of those, read but for a damaged part
    std::int64_t found = 0;    // patches found in them (each dump once)
    std::int64_t fresh = 0;    // of those, new to the library
    std::int64_t repeated = 0; // new in this import, but found before in its files
    std::int64_t already() const { return found - fresh - repeated; }
};

struct ImportedFile {
    ImportCount count;
    std::string skipped; // the line naming what the reading passed over, "" when nothing
    std::vector<std::string>
        damaged;      // each damaged part passed over: "byte 240: the patch dump is cut short ..."
    std::string bank; // the library bank made or renewed for a bank file, "" for a .jno
    bool bank_kept = false; // the bank was arranged in the library: left as it was
    BankSlots slots{};      // the library's patch in each slot the file holds
};

// What one import (of many files) made new so far: a patch found again in
// its files is counted apart from one the library held before.
using MadeHere = std::unordered_set<PatchId>;

enum class ImportOutcome {
    imported,      // the file's patches are in the library (out.damaged: what was passed over)
    unreadable,    // the file could not be opened or read: `error` names it and why
    not_a_bank,    // its bytes hold no patch: `error` names the file and why
    library_failed // `error` says why the library refused; it is as before
};

// `path`'s patches into `lib`. Every whole dump is taken with its place: the
// slot it names, or, for a slot the file dumps more than once (a recording
// with a button pressed twice), its offset; the file's library bank holds the
// last dump of each slot.
ImportOutcome import_file(PatchLibrary& lib, const std::string& path, ImportedFile& out,
                          std::string& error, MadeHere* made = nullptr);

// The absolute form of `path`, as places keep it.
std::string absolute_path(const std::string& path);

} // namespace tw
