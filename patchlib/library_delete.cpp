// Deleting patches: the patch, every place it was found, its tags, its
// words, its bytes in the body rows, and (when asked) its slots in banks.
#include "patchlib/library_db.h"

namespace tw {

namespace {

// The patch's entry in its body row marked absent, its bytes cleared.
bool clear_body(PatchLibrary::Impl& d, PatchId id, std::string& error) {
    d.new_bodies.erase(id);
    const std::int64_t chunk = id / BODY_CHUNK;
    std::string bytes;
    bool there = false;
    if (!read_row(
            d, Row::if_any, "SELECT bodies FROM body_chunk WHERE chunk = ?", "writing the library",
            error,
            [&](const Statement& st) {
                bytes = st.blob(0);
                there = true;
            },
            chunk))
        return false;
    if (!there) return true; // written at the commit that adds it: nothing yet
    const std::size_t at = std::size_t(id % BODY_CHUNK) * BODY_ENTRY;
    if (at + BODY_ENTRY > bytes.size()) return true;
    bytes.replace(at, BODY_ENTRY, BODY_ENTRY, '\0');
    return run_with(d, "UPDATE body_chunk SET bodies = ? WHERE chunk = ?", error, Blob{bytes},
                    chunk);
}

} // namespace

bool PatchLibrary::banks_holding(PatchId id, std::vector<BankPlace>& out, std::string& error) {
    out.clear();
    return read_rows(
        *impl_,
        "SELECT b.name, s.slot FROM bank_slot s JOIN bank b ON b.id = s.bank WHERE s.patch = ? "
        "ORDER BY b.name COLLATE NOCASE, s.slot",
        "reading the library", error,
        [&](const Statement& st) {
            out.push_back({st.text(0), int(st.integer(1))});
        },
        id);
}

bool PatchLibrary::remove(PatchId id, bool from_banks, std::string& error) {
    Impl& d = *impl_;
    return d.change(error, [&] {
        LibraryPatch p;
        if (!get(id, p, error)) return false;
        std::vector<BankPlace> banks;
        if (!banks_holding(id, banks, error)) return false;
        if (!banks.empty() && !from_banks) {
            error = "patch " + std::to_string(id) + " stands in bank " + banks.front().bank + " (" +
                    slot_name(banks.front().slot) + ")";
            return false;
        }
        return run_for(d, "DELETE FROM bank_slot WHERE patch = ?", id, error) &&
               run_for(d, "DELETE FROM source WHERE patch = ?", id, error) &&
               run_for(d, "DELETE FROM tag WHERE patch = ?", id, error) &&
               run_for(d, "DELETE FROM words WHERE rowid = ?", id, error) &&
               d.forget_lineage(id, error) &&
               run_for(d, "DELETE FROM patch WHERE id = ?", id, error) &&
               run_for(d, "UPDATE patch_ids SET deleted_up_to = max(deleted_up_to, ?)", id,
                       error) &&
               clear_body(d, id, error);
    });
}

} // namespace tw
