/*
 * Reads one patch or bank file and stores its patches in the library as a unit. The file is read
 * in full before the transaction begins, so an unreadable or patchless file leaves the library
 * untouched. Each dump is then added with its place, and the ids that come back are tallied and
 * gathered by slot. Unless the file is a .jno, its library bank is made from those slots before
 * the commit.
 */
#include "commands/library_import.h"

#include "bank/bank.h"
#include "bank/patch_file_name.h"

#include <filesystem>

namespace tw {

// Folds . and .. in the text without following symbolic links: banks/../a.syx in /home/u gives
// /home/u/a.syx. On an error the path comes back as given.
std::string absolute_path(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

ImportOutcome import_file(PatchLibrary& lib, const std::string& path, ImportedFile& out,
                          std::string& error, MadeHere* made) {
    BankRead read;
    BankReading how;
    how.whole_dumps = true;
    if (!load_bank(path, read, error, how))
        return read.unreadable ? ImportOutcome::unreadable : ImportOutcome::not_a_bank;
    if (read.dumps.empty()) {
        error = path + ": holds no Juno-106 patch";
        return ImportOutcome::not_a_bank;
    }
    const bool jno = is_patch_file_name(path);
    out = ImportedFile{};
    out.skipped = skipped_line(path, read);
    out.damaged = read.damaged;
    const std::string file = absolute_path(path);
    const std::string stem = std::filesystem::path(path).stem().string();
    // A patch file's one patch is named by the file; it names no slot of its own.
    const bool named = jno && read.dumps.size() == 1;
    std::array<int, BANK_SLOTS> dumps_of{};
    for (const BankDump& d : read.dumps)
        ++dumps_of[std::size_t(d.slot)];
    if (!lib.begin(error)) return ImportOutcome::library_failed;
    for (const BankDump& d : read.dumps) {
        PatchPlace place;
        place.file = file;
        // Dumps of A11, A12 and A11 again count 2 for A11, so both of those are placed by offset
        // and A12 by slot.
        if (named || dumps_of[std::size_t(d.slot)] > 1) {
            place.kind = PatchPlace::at_offset;
            place.offset = named ? 0 : std::int64_t(d.offset);
        } else {
            place.kind = PatchPlace::in_slot;
            place.slot = d.slot;
        }
        PatchLibrary::Added added;
        if (!lib.add(d.body, place, named ? stem : stem + " " + slot_name(d.slot), named, added,
                     error)) {
            lib.rollback();
            return ImportOutcome::library_failed;
        }
        // The last dump of a slot is the one its bank holds.
        out.slots[std::size_t(d.slot)] = added.id;
        ++out.count.found;
        if (added.is_new) {
            ++out.count.fresh;
            if (made) made->insert(added.id);
        } else if (made && made->count(added.id)) {
            // A new patch that stands twice in the file gives found 2, fresh 1, repeated 1.
            // Without a made set the second falls under already() instead.
            ++out.count.repeated;
        }
    }
    if (!jno && !lib.bank_of_file(file, stem, out.slots, out.bank, out.bank_kept, error)) {
        lib.rollback();
        return ImportOutcome::library_failed;
    }
    if (!lib.commit(error)) return ImportOutcome::library_failed;
    out.count.files = 1;
    out.count.partly = out.damaged.empty() ? 0 : 1;
    return ImportOutcome::imported;
}

} // namespace tw
