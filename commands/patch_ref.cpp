/*
 * Finds the patch that a command's operand names, in the library or in a file. An existing file
 * comes first, then a library id, then FILE:A11. A file's patch is looked up in the library by its
 * body, and imported if that is asked for, so the caller gets the library's id and name where
 * there is one. On failure the result may be partly filled and is not to be used.
 */
#include "commands/patch_ref.h"

#include "bank/bank.h"
#include "commands/library_import.h"

#include <filesystem>

namespace tw {

bool is_library_id(const std::string& ref, PatchId& id) {
    std::string digits = ref.rfind("lib:", 0) == 0 ? ref.substr(4) : ref;
    // Eighteen digits fit a 64-bit number, so stoll cannot overflow and throw. A bare lib: leaves
    // no digits and is refused.
    if (digits.empty() || digits.size() > 18) return false;
    for (char ch : digits)
        if (ch < '0' || ch > '9') return false;
    id = std::stoll(digits);
    return true;
}

bool resolve_patch(PatchLibrary* lib, const std::string& ref, bool import, PatchRef& out,
                   std::string& error) {
    out = PatchRef{};
    PatchId id = 0;
    std::error_code ec;
    // A file called 42 is thus read as a file, and lib:42 is the way to the library's patch 42
    // beside it.
    const bool is_file = std::filesystem::exists(ref, ec);
    if (!is_file && is_library_id(ref, id)) {
        if (!lib) {
            error = ref + ": a library id needs the library";
            return false;
        }
        LibraryPatch p;
        if (!lib->get(id, p, error)) return false;
        out.body = p.body;
        out.name = p.name;
        out.id = id;
        return true;
    }
    // A file, or FILE:A11.
    std::string path = ref;
    int slot = -1;
    if (!is_file) {
        // The last colon, as a path may hold others: C:\banks\x.syx:A11 splits into C:\banks\x.syx
        // and A11.
        const std::size_t colon = ref.rfind(':');
        if (colon != std::string::npos && slot_of(ref.substr(colon + 1), slot)) {
            path = ref.substr(0, colon);
        } else {
            error = ref + ": no such file, and not a library id or FILE:A11";
            return false;
        }
    }
    // Read as an import reads it: FILE:A11 is the patch the file's library
    // bank holds, the last whole dump of the slot.
    BankRead read;
    BankReading whole;
    whole.whole_dumps = true;
    if (!load_bank(path, read, error, whole)) return false;
    if (slot < 0) {
        if (read.bank.count() != 1) {
            error = path + " holds " + std::to_string(read.bank.count()) +
                    " patches: name one as " + path + ":A11";
            return false;
        }
        for (int s = 0; s < BANK_SLOTS; ++s)
            if (read.bank.slot[s]) slot = s;
    }
    if (!read.bank.slot[slot]) {
        error = path + " holds no patch in " + slot_name(slot) +
                (read.damaged.empty() ? std::string() : " (damaged: " + read.damaged.front() + ")");
        return false;
    }
    out.body = *read.bank.slot[slot];
    const std::string stem = std::filesystem::path(path).stem().string();
    out.name = read.bank.count() == 1 ? stem : stem + " " + slot_name(slot);
    if (!lib) return true;
    std::optional<PatchId> known;
    if (!lib->lookup(out.body, known, error)) return false;
    if (!known && !import) return true;
    // Tested after the lookup, so a read-only library still serves a patch it holds; only an
    // import is refused.
    if (!known && lib->read_only()) {
        error = ref + " is not in the library, and " + lib->why_read_only();
        return false;
    }
    if (!known) {
        ImportedFile imported;
        if (import_file(*lib, path, imported, error) != ImportOutcome::imported) return false;
        // import_file keeps the last dump of each slot, the same one read above, so this id
        // belongs to the body already in out.
        known = imported.slots[std::size_t(slot)];
    }
    LibraryPatch p;
    if (!lib->get(*known, p, error)) return false;
    out.id = *known;
    out.name = p.name;
    return true;
}

} // namespace tw
