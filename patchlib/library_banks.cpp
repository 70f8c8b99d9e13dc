// Library banks: the synthesizer's 128 slots, each empty or holding a patch.
#include "patchlib/library_db.h"

#include <ctime>

namespace tw {

namespace {

// Keeps named banks as rows of `bank`, with a `bank_slot` row for each filled slot, so an empty
// slot is simply a missing row. Edits of single slots go through change_slots(), which finds the
// bank and reads its slots inside the transaction, so the decision and the write see the same
// state. An edit that alters a slot also marks the bank as arranged, and bank_of_file() then
// leaves that bank alone when its file is imported again. The checks of slot numbers and new names
// come before a transaction is opened.
bool good_slot(int slot, std::string& error) {
    if (slot >= 0 && slot < BANK_SLOTS) return true;
    error = "slot " + std::to_string(slot) + " is not one of A11..B88";
    return false;
}

// False means either that SQLite failed or that no bank has the name; `error` is set in both cases
// and `id` is left as it was.
bool bank_id(PatchLibrary::Impl& d, const std::string& name, std::int64_t& id, std::string& error) {
    std::optional<std::int64_t> found;
    if (!read_value(d, "SELECT id FROM bank WHERE name = ?", found, error, name)) return false;
    if (found)
        id = *found;
    else
        error = "no bank \"" + name + "\" in the library";
    return found.has_value();
}

// Slot `slot` of bank `bank` holds `patch`, whatever it held.
bool put_slot(PatchLibrary::Impl& d, std::int64_t bank, int slot, PatchId patch,
              std::string& error) {
    return run_with(d, "INSERT OR REPLACE INTO bank_slot(bank, slot, patch) VALUES(?, ?, ?)", error,
                    bank, slot, patch);
}

// Deleting a row that is not there succeeds, so clearing an empty slot is no failure.
bool clear_slot(PatchLibrary::Impl& d, std::int64_t bank, int slot, std::string& error) {
    return run_with(d, "DELETE FROM bank_slot WHERE bank = ?1 AND slot = ?2", error, bank, slot);
}

bool slots_of(PatchLibrary::Impl& d, std::int64_t bank, BankSlots& slots, std::string& error) {
    // Only filled slots have rows, so the others must be emptied here first.
    slots = BankSlots{};
    return read_rows(
        d, "SELECT slot, patch FROM bank_slot WHERE bank = ?", "reading the library", error,
        [&](const Statement& st) {
            const std::int64_t slot = st.integer(0);
            // A row with a slot number outside the bank is passed over, which keeps the index
            // within the array.
            if (slot >= 0 && slot < BANK_SLOTS) slots[std::size_t(slot)] = st.integer(1);
        },
        bank);
}

// What a change that would give a second bank the name `name` says.
std::string name_taken(const std::string& name) {
    return "a bank \"" + name + "\" is in the library already";
}

// A clash of names is found by the table's constraint as the row goes in, not by a query
// beforehand. Callers that need the new id take it from sqlite3_last_insert_rowid() before
// inserting anything else.
bool make_bank(PatchLibrary::Impl& d, const std::string& name, const std::string& file,
               std::string& error) {
    return run_unless_taken(d, "INSERT INTO bank(name, source_file, created) VALUES(?, ?, ?)",
                            name_taken(name), error, name, file, std::int64_t(std::time(nullptr)));
}

// The bank is the owner's now: an import of its file leaves it as it is.
bool arranged(PatchLibrary::Impl& d, std::int64_t bank, std::string& error) {
    // A bank already marked matches no row, and that is still success.
    return run_for(d, "UPDATE bank SET arranged = 1 WHERE id = ? AND arranged = 0", bank, error);
}

// A change to bank `name`'s slots, in one transaction: `f(id, slots)` is
// given the bank's id and its slots as they stand.
template <class F>
bool change_slots(PatchLibrary::Impl& d, const std::string& name, std::string& error, F f) {
    // `f` returns false with `error` set to have the change undone. `slots` is a copy taken before
    // `f` runs, so it does not follow what `f` writes.
    return d.change(error, [&] {
        std::int64_t id = 0;
        BankSlots slots;
        return bank_id(d, name, id, error) && slots_of(d, id, slots, error) && f(id, slots);
    });
}

bool good_bank_name(const std::string& name, std::string& error) {
    // A name that cutting would shorten is refused here, whereas add() shortens a patch's name
    // without complaint. The UTF-8 test comes first because the cut depends on it.
    if (!name.empty() && is_utf8(name) && cut_name(name) == name) return true;
    error = "\"" + name + "\": a bank's name is 1 to 64 characters of UTF-8 text";
    return false;
}

} // namespace

bool PatchLibrary::banks(std::vector<LibraryBank>& out, std::string& error) {
    out.clear();
    return read_rows(
        *impl_,
        "SELECT b.id, b.name, b.source_file, (SELECT count(*) FROM bank_slot s WHERE "
        "s.bank = b.id) FROM bank b ORDER BY b.name",
        "reading the library", error, [&](const Statement& st) {
            // The count is the query's fourth column but goes before the source file here. A bank
            // without slots is listed too, with a count of 0.
            out.push_back(LibraryBank{st.integer(0), st.text(1), int(st.integer(3)), st.text(2)});
        });
}

// The summary with its count comes from banks(), picked out by id, so the counting query is
// written only once.
bool PatchLibrary::bank(const std::string& name, LibraryBank& out, BankSlots& slots,
                        std::string& error) {
    std::vector<LibraryBank> all;
    std::int64_t id = 0;
    if (!bank_id(*impl_, name, id, error) || !banks(all, error) ||
        !slots_of(*impl_, id, slots, error))
        return false;
    for (const LibraryBank& b : all)
        if (b.id == id) out = b;
    return true;
}

bool PatchLibrary::bank_patches(const std::string& name, LibraryBank& out, BankPatches& patches,
                                std::string& error) {
    BankSlots slots;
    if (!bank(name, out, slots, error)) return false;
    patches = BankPatches{};
    for (int s = 0; s < BANK_SLOTS; ++s) {
        if (!slots[std::size_t(s)]) continue;
        LibraryPatch p;
        // One patch that cannot be read fails the whole call, and `patches` may then be partly
        // filled.
        if (!get(*slots[std::size_t(s)], p, error)) return false;
        // The places where the patch was found are not part of a bank's listing.
        p.sources.clear();
        patches[std::size_t(s)] = std::move(p);
    }
    return true;
}

bool PatchLibrary::bank_new(const std::string& name, std::string& error) {
    if (!good_bank_name(name, error)) return false;
    return impl_->change(error, [&] { return make_bank(*impl_, name, "", error); });
}

// Puts the patch there whatever the slot held, and does not report the former one.
bool PatchLibrary::bank_put(const std::string& name, int slot, PatchId patch, std::string& error) {
    std::optional<PatchId> was;
    return bank_put(name, slot, patch, true, was, error);
}

// `was` receives the slot's former patch even when the put is refused for lack of `replace`, so
// the caller can tell what is in the way. It is not set if the slot number, the bank or the patch
// fails first.
bool PatchLibrary::bank_put(const std::string& name, int slot, PatchId patch, bool replace,
                            std::optional<PatchId>& was, std::string& error) {
    if (!good_slot(slot, error)) return false;
    return change_slots(*impl_, name, error, [&](std::int64_t id, const BankSlots& slots) {
        LibraryPatch p;
        // Reads the patch before anything is written, so a failure here leaves the slot as it was.
        if (!get(patch, p, error)) return false;
        was = slots[std::size_t(slot)];
        // Returning before arranged() matters: putting patch 7 where 7 already is leaves the bank
        // open to a later import.
        if (was == patch) return true; // there already: nothing changes
        if (was && !replace) {
            error = "bank \"" + name + "\": " + slot_name(slot) + " holds patch " +
                    std::to_string(*was) + " (--replace puts the new one there instead)";
            return false;
        }
        return put_slot(*impl_, id, slot, patch, error) && arranged(*impl_, id, error);
    });
}

// Moves only into an empty slot; bank_swap() is the one that exchanges two filled ones.
bool PatchLibrary::bank_move(const std::string& name, int from, int to, std::string& error) {
    if (!good_slot(from, error) || !good_slot(to, error)) return false;
    return change_slots(*impl_, name, error, [&](std::int64_t id, const BankSlots& slots) {
        if (!slots[std::size_t(from)]) {
            error = "bank \"" + name + "\": " + slot_name(from) + " is empty";
            return false;
        }
        // Must come before the next test, which would otherwise refuse a filled slot moved onto
        // itself as occupied.
        if (from == to) return true;
        if (slots[std::size_t(to)]) {
            error = "bank \"" + name + "\": " + slot_name(to) +
                    " holds a patch (swap them, or clear it first)";
            return false;
        }
        // Renumbers the existing row, so the patch is never in both slots or in neither.
        return run_with(*impl_, "UPDATE bank_slot SET slot = ?3 WHERE bank = ?1 AND slot = ?2",
                        error, id, from, to) &&
               arranged(*impl_, id, error);
    });
}

// Also serves as a move when one of the slots is empty: with 5 in `a` and nothing in `b`, `b` ends
// with 5 and `a` without a row.
bool PatchLibrary::bank_swap(const std::string& name, int a, int b, std::string& error) {
    if (!good_slot(a, error) || !good_slot(b, error)) return false;
    return change_slots(*impl_, name, error, [&](std::int64_t id, const BankSlots& slots) {
        // Covers the same slot named twice, two empty slots and two slots holding the same patch.
        if (slots[std::size_t(a)] == slots[std::size_t(b)]) return true; // nothing changes
        // Both rows go before either is put back, so the plain INSERTs below do not meet an old
        // row for the same slot.
        if (!run_with(*impl_, "DELETE FROM bank_slot WHERE bank = ?1 AND slot IN (?2, ?3)", error,
                      id, a, b))
            return false;
        const char* put = "INSERT INTO bank_slot(bank, slot, patch) VALUES(?, ?, ?)";
        if (slots[std::size_t(a)] && !run_with(*impl_, put, error, id, b, *slots[std::size_t(a)]))
            return false;
        if (slots[std::size_t(b)] && !run_with(*impl_, put, error, id, a, *slots[std::size_t(b)]))
            return false;
        return arranged(*impl_, id, error);
    });
}

bool PatchLibrary::bank_clear(const std::string& name, int slot, std::string& error) {
    std::optional<PatchId> was;
    return bank_clear(name, slot, was, error);
}

// `was` is left empty when the slot held nothing; that is a success and does not mark the bank as
// arranged.
bool PatchLibrary::bank_clear(const std::string& name, int slot, std::optional<PatchId>& was,
                              std::string& error) {
    if (!good_slot(slot, error)) return false;
    return change_slots(*impl_, name, error, [&](std::int64_t id, const BankSlots& slots) {
        was = slots[std::size_t(slot)];
        if (!was) return true; // nothing changed
        return clear_slot(*impl_, id, slot, error) && arranged(*impl_, id, error);
    });
}

// The copy has no source file of its own, so importing the original's file again does not find the
// copy through it. Copying to the bank's own name fails as a name already taken.
bool PatchLibrary::bank_copy(const std::string& name, const std::string& copy, std::string& error) {
    if (!good_bank_name(copy, error)) return false;
    return impl_->change(error, [&] {
        std::int64_t id = 0;
        if (!bank_id(*impl_, name, id, error) || !make_bank(*impl_, copy, "", error)) return false;
        // The last row id is taken while the arguments are evaluated, before this INSERT runs, so
        // it is still that of the bank just made.
        return run_with(*impl_,
                        "INSERT INTO bank_slot(bank, slot, patch) SELECT ?2, slot, patch FROM "
                        "bank_slot WHERE bank = ?1",
                        error, id, sqlite3_last_insert_rowid(impl_->db));
    });
}

// Only the name changes: bank_of_file() looks for the source file and so still finds the bank
// under its new name.
bool PatchLibrary::bank_rename(const std::string& name, const std::string& to, std::string& error) {
    if (!good_bank_name(to, error)) return false;
    return impl_->change(error, [&] {
        std::int64_t id = 0;
        return bank_id(*impl_, name, id, error) &&
               run_unless_taken(*impl_, "UPDATE bank SET name = ? WHERE id = ?", name_taken(to),
                                error, to, id);
    });
}

// Removes the bank and its slot rows; the patches they referred to stay in the library.
bool PatchLibrary::bank_delete(const std::string& name, std::string& error) {
    return impl_->change(error, [&] {
        std::int64_t id = 0;
        return bank_id(*impl_, name, id, error) &&
               run_for(*impl_, "DELETE FROM bank_slot WHERE bank = ?", id, error) &&
               run_for(*impl_, "DELETE FROM bank WHERE id = ?", id, error);
    });
}

// For callers that need not know whether an arranged bank was left alone.
bool PatchLibrary::bank_of_file(const std::string& file, const std::string& wanted,
                                const BankSlots& slots, std::string& out_name, std::string& error) {
    bool kept = false;
    return bank_of_file(file, wanted, slots, out_name, kept, error);
}

// Brings the bank made from `file` into line with `slots`, making it on the first import.
// `out_name` is the name the bank really has, which may differ from `wanted`. `kept` is true when
// the bank was arranged by hand and `slots` was therefore ignored.
bool PatchLibrary::bank_of_file(const std::string& file, const std::string& wanted,
                                const BankSlots& slots, std::string& out_name, bool& kept,
                                std::string& error) {
    Impl& d = *impl_;
    const std::string base = cut_name(wanted.empty() ? std::string("bank") : wanted);
    kept = false;
    return d.change(error, [&] {
        // Stays -1 when no bank came from this file, which is what the test for making one relies
        // on.
        std::int64_t id = -1;
        if (!read_row(
                d, Row::if_any, "SELECT id, name, arranged FROM bank WHERE source_file = ?",
                "reading the library", error,
                [&](const Statement& st) {
                    id = st.integer(0);
                    out_name = st.text(1);
                    kept = st.integer(2) != 0;
                },
                file))
            return false;
        if (kept) return true;
        bool fresh = false;
        if (id < 0) {
            // If "Strings" and "Strings 2" are taken, this settles on "Strings 3". The write lock
            // is already held, so a name found free is still free when the bank is made.
            for (int n = 1;; ++n) {
                const std::string suffix = n == 1 ? "" : " " + std::to_string(n);
                // Shortens the base to leave room for the suffix: with a limit of 64, " 2" leaves
                // 62 characters. The suffix is plain ASCII, so its size in bytes is also its
                // length in characters.
                out_name = cut_chars(base, std::size_t(PATCH_NAME_MAX) - suffix.size()) + suffix;
                std::optional<std::int64_t> taken;
                if (!read_value(d, "SELECT 1 FROM bank WHERE name = ?", taken, error, out_name))
                    return false;
                if (!taken) break;
            }
            if (!make_bank(d, out_name, file, error)) return false;
            // Read at once, because the slot rows written below change the last row id.
            id = sqlite3_last_insert_rowid(d.db);
            fresh = true;
        }
        // Only the slots that differ are written: a file imported again as
        // it was changes nothing.
        BankSlots before{};
        // A bank just made has no rows to read; `before` stays empty and every filled slot gets
        // written.
        if (!fresh && !slots_of(d, id, before, error)) return false;
        for (int k = 0; k < BANK_SLOTS; ++k) {
            const std::optional<PatchId>&now = slots[std::size_t(k)], &was = before[std::size_t(k)];
            if (now == was) continue;
            // Where the file has 12 and the bank 9, the slot is overwritten; where the file has
            // nothing, the bank's 9 is removed.
            if (!(now ? put_slot(d, id, k, *now, error) : clear_slot(d, id, k, error)))
                return false;
        }
        // arranged() is not called here, so an import does not stop the next import of the same
        // file from updating the bank.
        return true;
    });
}

} // namespace tw
