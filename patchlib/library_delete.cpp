// Deleting patches: the patch, every place it was found, its tags, its
// words, its bytes in the body rows, and (when asked) its slots in banks.
#include "patchlib/library_db.h"

namespace tw {

namespace {

// The patch's entry in its body row marked absent, its bytes cleared.
bool clear_body(PatchLibrary::Impl& d, PatchId id, std::string& error) {
    d.new_bodies.erase(id);
    sqlite3_stmt* get = d.prepare("SELECT bodies FROM body_chunk WHERE chunk = ?", error);
    sqlite3_stmt* put = d.prepare("UPDATE body_chunk SET bodies = ? WHERE chunk = ?", error);
    if (!get || !put) return false;
    const std::int64_t chunk = id / BODY_CHUNK;
    std::string bytes;
    {
        Statement g(get);
        g.bind(1, chunk);
        const int rc = g.step();
        if (rc == SQLITE_DONE) return true; // written at the commit that adds it: nothing yet
        if (rc != SQLITE_ROW) {
            error = d.failure("writing the library");
            return false;
        }
        const void* b = sqlite3_column_blob(get, 0);
        bytes.assign(static_cast<const char*>(b), std::size_t(sqlite3_column_bytes(get, 0)));
    }
    const std::size_t at = std::size_t(id % BODY_CHUNK) * BODY_ENTRY;
    if (at + BODY_ENTRY > bytes.size()) return true;
    bytes.replace(at, BODY_ENTRY, BODY_ENTRY, '\0');
    Statement p(put);
    sqlite3_bind_blob(put, 1, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
    p.bind(2, chunk);
    if (p.step() != SQLITE_DONE) {
        error = d.failure("writing the library");
        return false;
    }
    return true;
}

} // namespace

bool PatchLibrary::banks_holding(PatchId id, std::vector<BankPlace>& out, std::string& error) {
    sqlite3_stmt* s = impl_->prepare(
        "SELECT b.name, s.slot FROM bank_slot s JOIN bank b ON b.id = s.bank WHERE s.patch = ? "
        "ORDER BY b.name COLLATE NOCASE, s.slot",
        error);
    if (!s) return false;
    Statement st(s);
    st.bind(1, id);
    out.clear();
    return each_row(*impl_, st, "reading the library", error, [&] {
        out.push_back({st.text(0), int(st.integer(1))});
    });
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
