// Adding patches: one row for each 18 bytes, one row for each place found.
#include "patchlib/library_db.h"

#include <ctime>

namespace tw {

// Stores patch bodies and the places they were found, each change inside a transaction. add()
// tidies the name and runs insert_patch() through Impl::change(), which joins an open transaction
// or makes its own, then records the place under the id that came back. A body new to the library
// also waits in new_bodies until flush_bodies() writes it, just before the COMMIT of change() or
// of the outermost commit(). begin() and commit() nest by counting open_transactions, while
// rollback() ends the whole nest and drops the waiting bodies.
bool Statement::body(int col, PatchBody& out) const {
    if (sqlite3_column_bytes(s_, col) != int(PATCH_BODY_LENGTH)) return false;
    const auto* b = static_cast<const std::uint8_t*>(sqlite3_column_blob(s_, col));
    std::copy(b, b + PATCH_BODY_LENGTH, out.begin());
    return true;
}

// The lead byte gives the number of continuation bytes, and each of those must have 10 as its top
// bits. For C3 A9, C3 >> 5 is 6, so one byte must follow, and A9 >> 6 is 2, so it passes. An empty
// string counts as text.
bool is_utf8(const std::string& s) {
    for (std::size_t k = 0; k < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[k]);
        int more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // C0 and C1 could only encode characters below 0x80, which need one byte. The last test
        // refuses a sequence cut off by the end of the string, and keeps the loop below within it.
        if (more < 0 || (more == 1 && c < 0xC2) || k + std::size_t(more) >= s.size()) return false;
        for (int m = 1; m <= more; ++m)
            if ((static_cast<unsigned char>(s[k + std::size_t(m)]) >> 6) != 2) return false;
        k += std::size_t(more) + 1;
    }
    return true;
}

// Counts lead bytes, so `text` is expected to be UTF-8. With `most` 2, the bytes 61 C3 A9 62 stop
// at k = 3, and the first three bytes are kept: two whole characters.
std::string cut_chars(const std::string& text, std::size_t most) {
    std::size_t chars = 0, k = 0;
    for (; k < text.size(); ++k) {
        if ((static_cast<unsigned char>(text[k]) >> 6) == 2) continue; // a continuation byte
        if (chars == most) break;
        ++chars;
    }
    return text.substr(0, k);
}

std::string cut_name(const std::string& name) {
    return cut_chars(name, std::size_t(PATCH_NAME_MAX));
}

// new_bodies is ordered by id, so the patches of one chunk stand together and each row is read,
// filled in and written once. Id 405 belongs to chunk 2 at entry 5: its presence byte is at 5 * 19
// = 95 and its body follows from 96.
bool PatchLibrary::Impl::flush_bodies(std::string& error) {
    auto it = new_bodies.begin();
    while (it != new_bodies.end()) {
        const std::int64_t chunk = it->first / BODY_CHUNK;
        // Starts at full length with zeros, so entries the stored row lacks have presence byte 0,
        // which scan_bodies() skips.
        std::string bytes(std::size_t(BODY_CHUNK * BODY_ENTRY), '\0');
        if (!read_row(
                *this, Row::if_any, "SELECT bodies FROM body_chunk WHERE chunk = ?",
                "writing the library", error,
                [&](const Statement& st) {
                    const std::string_view had = st.blob(0);
                    // The view lasts only until the statement moves on, so its bytes are copied
                    // here; the smaller size keeps the row at its full length.
                    const std::size_t n = std::min(had.size(), bytes.size());
                    bytes.replace(0, n, had.data(), n);
                },
                chunk))
            return false;
        for (; it != new_bodies.end() && it->first / BODY_CHUNK == chunk; ++it) {
            const std::size_t at = std::size_t(it->first % BODY_CHUNK) * BODY_ENTRY;
            bytes[at] = 1;
            std::copy(it->second.begin(), it->second.end(), bytes.begin() + std::ptrdiff_t(at) + 1);
        }
        if (!run_with(*this, "INSERT OR REPLACE INTO body_chunk(chunk, bodies) VALUES(?, ?)", error,
                      chunk, Blob{bytes}))
            return false;
    }
    // Reached only when every chunk is written. After a failure the entries remain, and the caller
    // drops them along with its transaction.
    new_bodies.clear();
    return true;
}

// Only the outermost call starts a transaction; a nested one just adds to the count. IMMEDIATE
// takes the write lock at once, which the numbering in insert_patch() depends on.
bool PatchLibrary::begin(std::string& error) {
    if (!impl_->fit_for_change(error)) return false;
    if (impl_->open_transactions == 0) {
        if (!impl_->exec("BEGIN IMMEDIATE", error)) return false;
        // Another program may have added patches since the last transaction, so the next id must
        // be read again.
        impl_->next_id = 0;
    }
    ++impl_->open_transactions;
    return true;
}

// After two begin() calls the first commit() only lowers the count to 1, and the second writes.
// With nothing open it succeeds without doing anything.
bool PatchLibrary::commit(std::string& error) {
    if (impl_->open_transactions == 0) return true;
    if (--impl_->open_transactions > 0) return true;
    // The bodies go in before COMMIT so that they and their patch rows become permanent together.
    // A failed COMMIT can leave the transaction open, hence the rollback.
    if (!impl_->flush_bodies(error) || !impl_->exec("COMMIT", error)) {
        rollback();
        return false;
    }
    return true;
}

void PatchLibrary::rollback() {
    std::string ignored;
    // SQLite ends the transaction itself after some errors, and then there is nothing to roll
    // back. The separate string keeps the caller's message about the first failure.
    if (sqlite3_get_autocommit(impl_->db) == 0) impl_->exec("ROLLBACK", ignored);
    impl_->open_transactions = 0;
    impl_->new_bodies.clear();
}

bool PatchLibrary::Impl::insert_patch(const PatchBody& body, const std::string& name,
                                      bool name_given, std::int64_t now, Added& out,
                                      std::string& error) {
    // Above every id a patch ever had: the newest there, and the
    // highest a deleted patch had (a deleted id is never given again).
    if (next_id == 0 && !read_row(*this, Row::needed,
                                  "SELECT max(coalesce((SELECT max(id) FROM patch), 0), (SELECT "
                                  "deleted_up_to FROM patch_ids)) + 1",
                                  "reading the library", error,
                                  [&](const Statement& st) { next_id = st.integer(0); }))
        return false;
    // Parameters are bound in argument order, so next_id, passed last, is ?5. A body already
    // present makes this a successful insert of no rows.
    if (!run_with(*this,
                  "INSERT INTO patch(id, body, name, name_given, added) VALUES(?5, ?1, ?2, ?3, ?4) "
                  "ON CONFLICT(body) DO NOTHING",
                  error, body, name, name_given ? 1 : 0, now, next_id))
        return false;
    // Must be read before another change runs on the connection, since it reports on the latest
    // one.
    out.is_new = sqlite3_changes(db) > 0;
    if (out.is_new) {
        // Later patches in the same transaction count on from here without a query: a highest id
        // of 41 with deleted ids up to 45 gives 46, then 47.
        out.id = next_id++;
        if (!run_with(*this, "INSERT INTO words(rowid, name, tags, note) VALUES(?, ?, '', '')",
                      error, out.id, name))
            return false;
        new_bodies[out.id] = body;
        return true;
    }
    bool had_given = false;
    if (!read_row(
            *this, Row::needed, "SELECT id, name_given FROM patch WHERE body = ?",
            "reading the library", error,
            [&](const Statement& st) {
                out.id = st.integer(0);
                had_given = st.integer(1) != 0;
            },
            body))
        return false;
    // A given name replaces one that was not given, but never an earlier given name.
    if (!name_given || had_given) return true;
    // The name is held in both tables, so both are updated or the change fails.
    return run_with(*this, "UPDATE patch SET name = ?, name_given = 1 WHERE id = ?", error, name,
                    out.id) &&
           run_with(*this, "UPDATE words SET name = ? WHERE rowid = ?", error, name, out.id);
}

bool PatchLibrary::add(const PatchBody& body, const PatchPlace& place,
                       const std::string& given_name, bool name_given, Added& out,
                       std::string& error) {
    Impl& d = *impl_;
    const std::int64_t now = place.time ? place.time : std::int64_t(std::time(nullptr));
    // The check comes before the cut because cut_chars() relies on UTF-8 lead bytes.
    const std::string name = cut_name(is_utf8(given_name) ? given_name : std::string("?"));
    const bool received = place.kind == PatchPlace::received;
    const std::string none;
    // insert_patch() has to come first, as it sets the out.id that the place refers to. A first
    // receipt finds no highest place, so -1 + 1 gives 0, and the next gets 1. A file place already
    // recorded is left alone and still counts as success.
    return d.change(error, [&] {
        // A file's place is kept once; each receipt is a place of its own,
        // numbered from 0 for the patch (its ?4 is not used).
        return d.insert_patch(body, name, name_given, now, out, error) &&
               run_with(d,
                        received
                            ? "INSERT INTO source(patch, kind, file, place, port, time) VALUES(?1, "
                              "?2, ?3, (SELECT coalesce(max(place), -1) + 1 FROM source WHERE "
                              "patch = ?1 AND kind = ?2 AND file = ?3), ?5, ?6)"
                            : "INSERT INTO source(patch, kind, file, place, port, time) VALUES(?1, "
                              "?2, ?3, ?4, ?5, ?6) ON CONFLICT DO NOTHING",
                        error, out.id, std::int64_t(place.kind), received ? none : place.file,
                        place.kind == PatchPlace::in_slot ? std::int64_t(place.slot) : place.offset,
                        received ? place.port : none, now);
    });
}

} // namespace tw
