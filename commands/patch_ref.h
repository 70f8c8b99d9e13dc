// PATCH as the library commands take it: a library id ("42", "lib:42"), a
// patch file (.jno, or any file holding one patch), or FILE:A11 for a slot
// of a bank file.
#pragma once

#include "patchlib/patch_library.h"

#include <optional>
#include <string>

namespace tw {

struct PatchRef {
    PatchBody body{};
    std::string name;          // the library's name, else the file's ("FILE A11")
    std::optional<PatchId> id; // in the library
};

// The patch `ref` names. With `import`, a file's patch not in the library
// yet is imported first (the whole file, as import does); without, it has
// no id then. `lib` may be null when only files are named. False with one
// line in `error`.
bool resolve_patch(PatchLibrary* lib, const std::string& ref, bool import, PatchRef& out,
                   std::string& error);

// True when `ref` names a library id.
bool is_library_id(const std::string& ref, PatchId& id);

} // namespace tw
