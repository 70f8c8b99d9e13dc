// One file's patches into the library, in one transaction: a kill or a full
// disk leaves the library with all of the file's patches or none.
#pragma once

#include "patchlib/patch_library.h"

#include <cstdint>
#include <string>

namespace tw {

struct ImportCount {
    std::int64_t files = 0; // files read
    std::int64_t found = 0; // patches found in them
    std::int64_t fresh = 0; // of those, new to the library
};

struct ImportedFile {
    ImportCount count;
    std::string skipped;   // the line naming what the reading passed over, "" when nothing
    std::string bank;      // the library bank made or renewed for a bank file, "" for a .jno
    BankSlots slots{};     // the library's patch in each slot the file holds
};

enum class ImportOutcome { imported, unreadable, library_failed };

// `path`'s patches into `lib`. unreadable: `error` names the file and why;
// library_failed: `error` says why the library refused, and it is as before.
ImportOutcome import_file(PatchLibrary& lib, const std::string& path, ImportedFile& out, std::string& error);

// The absolute form of `path`, as places keep it.
std::string absolute_path(const std::string& path);

} // namespace tw
