/*
 * Reads a bank or patch file completely before touching the library, then adds its patches inside
 * a single transaction. Each patch is stored with the place it came from, and the id it gets is
 * kept under its slot number, which resolve_patch later uses to find the one it wanted. A file
 * that is not a .jno also gets a library bank built from those ids before the commit.
 */
#include "commands/library_import.h"

#include "bank/bank.h"

#include <cctype>
#include <filesystem>

namespace tw {

namespace {

bool is_jno(const std::string& path) {
    std::string e = std::filesystem::path(path).extension().string();
    // The cast matters: tolower is undefined for negative values, which a plain char can hold for
    // bytes above 127.
    for (char& ch : e) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return e == ".jno";
}

} // namespace

std::string absolute_path(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    // lexically_normal folds "." and ".." by text alone and follows no symbolic links. If no
    // absolute form can be had, the path is kept as given.
    return ec ? path : p.lexically_normal().string();
}

ImportOutcome import_file(PatchLibrary& lib, const std::string& path, ImportedFile& out, std::string& error) {
    BankRead read;
    if (!load_bank(path, read, error)) return ImportOutcome::unreadable;
    const bool jno = is_jno(path);
    if (read.bank.count() == 0) {
        error = path + ": holds no Juno-106 patch";
        return ImportOutcome::unreadable;
    }
    // Cleared only once the file has proved readable, so an unreadable result leaves the caller's
    // value untouched. After library_failed it may hold ids that were rolled back.
    out = ImportedFile{};
    out.skipped = skipped_line(path, read);
    const std::string file = absolute_path(path);
    const std::string stem = std::filesystem::path(path).stem().string();
    if (!lib.begin(error)) return ImportOutcome::library_failed;
    for (int s = 0; s < BANK_SLOTS; ++s) {
        if (!read.bank.slot[s]) continue;
        PatchPlace place;
        place.file = file;
        if (jno && read.bank.count() == 1) {
            place.kind = PatchPlace::at_offset; // a patch file names no slot of its own
            place.offset = 0;
        } else {
            place.kind = PatchPlace::in_slot;
            place.slot = s;
        }
        PatchLibrary::Added added;
        const bool named = jno && read.bank.count() == 1;
        // A lone patch in strings.jno is named "strings"; the one in slot A11 of set.syx is named
        // "set A11".
        if (!lib.add(*read.bank.slot[s], place, named ? stem : stem + " " + slot_name(s), named, added, error)) {
            lib.rollback();
            return ImportOutcome::library_failed;
        }
        out.slots[std::size_t(s)] = added.id;
        ++out.count.found;
        out.count.fresh += added.is_new;
    }
    // Done before the commit, so the bank and the patches it refers to are kept or dropped
    // together.
    if (!jno && !lib.bank_of_file(file, stem, out.slots, out.bank, error)) {
        lib.rollback();
        return ImportOutcome::library_failed;
    }
    if (!lib.commit(error)) return ImportOutcome::library_failed;
    out.count.files = 1;
    return ImportOutcome::imported;
}

} // namespace tw
