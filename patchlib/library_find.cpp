// Finding patches: by words through the full-text index, by tags and the
// favourite mark in SQL, by parameters and likeness over the body rows.
#include "patchlib/library_db.h"
#include "patchlib/patch_text.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

namespace tw {

namespace {

// A word as a phrase of the full-text index, matching words that begin so:
// "bra" -> "bra"*. Quotes inside are doubled, so the word is text only.
std::string phrase(const std::string& word) {
    std::string q = "\"";
    for (char ch : word) {
        if (ch == '"') q += '"';
        q += ch;
    }
    return q + "\"*";
}

// True when the index's tokenizer finds a word in `w`: it splits on what is
// not a letter or digit (and takes every byte of 0x80 up as a letter).
bool has_token(const std::string& w) {
    for (unsigned char ch : w)
        if (ch >= 0x80 || std::isalnum(ch)) return true;
    return false;
}

struct Filter {
    std::string sql;                // SELECT p.id FROM ... WHERE ... (no ORDER/LIMIT)
    std::string id;                 // the id column selected
    std::vector<std::string> texts; // bound in order
    bool any = false;               // some condition at all
};

Filter sql_filter(const PatchQuery& q) {
    Filter f;
    std::string match;
    std::vector<std::string> plain; // words the index cannot find: looked for as text
    for (const std::string& w : q.words) {
        if (w.empty()) continue;
        if (has_token(w)) {
            if (!match.empty()) match += " AND ";
            match += phrase(w);
        } else {
            plain.push_back(w);
        }
    }
    if (!match.empty()) {
        f.sql = "SELECT w.rowid FROM words w JOIN patch p ON p.id = w.rowid WHERE words MATCH ?";
        f.id = "w.rowid";
        f.texts.push_back(match);
    } else {
        f.sql = "SELECT p.id FROM patch p WHERE 1";
        f.id = "p.id";
    }
    for (const std::string& w : plain) {
        f.sql += " AND p.id IN (SELECT rowid FROM words WHERE instr(lower(name || ' ' || tags || ' "
                 "' || note), "
                 "lower(?)) > 0)";
        f.texts.push_back(w);
    }
    for (const std::string& t : q.tags) {
        f.sql += " AND p.id IN (SELECT patch FROM tag WHERE fold(tag) = ?)";
        f.texts.push_back(fold_case(t));
    }
    if (q.favourites_only) f.sql += " AND p.favourite = 1";
    f.any = !match.empty() || !plain.empty() || !q.tags.empty() || q.favourites_only;
    return f;
}

void fold_function(sqlite3_context* ctx, int, sqlite3_value** args) {
    const unsigned char* t = sqlite3_value_text(args[0]);
    if (!t) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::string folded = fold_case(
        std::string(reinterpret_cast<const char*>(t), std::size_t(sqlite3_value_bytes(args[0]))));
    sqlite3_result_text(ctx, folded.data(), int(folded.size()), SQLITE_TRANSIENT);
}

// The ids of the patches `q` finds, each handed to `each` (false: stop) in
// the order find() gives them, or, when `any_order`, as they are found and
// without `q`'s limit and offset (for counting them).
template <class Each>
bool matching(PatchLibrary::Impl& d, const PatchQuery& q, bool any_order, Each each,
              std::string& error) {
    const Filter f = sql_filter(q);
    const std::int64_t limit = q.limit > 0 && !any_order ? q.limit : -1;
    const std::int64_t offset = any_order ? 0 : std::max(0, q.offset);

    if (q.where.empty() && !q.like) {
        // In the order of the id column selected: with words, the full-text
        // index's own, so that a page of a word found a hundred thousand
        // times needs no sort of them all.
        std::string sql = f.sql;
        if (q.after > 0) sql += " AND " + f.id + " > ?";
        if (q.before > 0) sql += " AND " + f.id + " < ?";
        sql += " ORDER BY " + f.id + (q.before > 0 ? " DESC" : "") + " LIMIT ? OFFSET ?";
        sqlite3_stmt* s = d.prepare(sql, error);
        if (!s) return false;
        std::vector<PatchId> before; // a page before `before`, nearest first
        {
            Statement st(s);
            int k = 1;
            for (const std::string& t : f.texts)
                st.bind(k++, t);
            if (q.after > 0) st.bind(k++, q.after);
            if (q.before > 0) st.bind(k++, q.before);
            st.bind(k, limit);
            st.bind(k + 1, offset);
            int rc;
            while ((rc = st.step()) == SQLITE_ROW) {
                if (q.before > 0 && !any_order)
                    before.push_back(st.integer(0));
                else if (!each(st.integer(0)))
                    return true;
            }
            if (rc != SQLITE_DONE) {
                error = d.failure("finding patches");
                return false;
            }
        }
        for (auto id = before.rbegin(); id != before.rend(); ++id)
            if (!each(*id)) break;
        return true;
    }
    // The SQL conditions first, as a set; then the bodies scanned.
    std::unordered_set<PatchId> allowed;
    if (f.any) {
        sqlite3_stmt* s = d.prepare(f.sql, error);
        if (!s) return false;
        Statement st(s);
        int k = 1;
        for (const std::string& t : f.texts)
            st.bind(k++, t);
        if (!each_row(d, st, "finding patches", error, [&] { allowed.insert(st.integer(0)); }))
            return false;
    }
    // In id order, the matches go out as the bodies go by, after the offset
    // (before `before`: the last `limit` of them). With likeness, the
    // nearest `wanted` are kept in a heap (ties: lower id first).
    std::vector<std::pair<int, PatchId>> hits; // distance (0 without like), id
    const bool bounded = limit > 0;
    const bool streamed = !q.like || any_order;
    const bool held = q.before > 0 && !any_order; // the last of those found are the page
    const std::size_t wanted = std::size_t(offset + (bounded ? limit : 0));
    std::int64_t skipped = 0, given = 0;
    bool stopped = false;
    bool ok = d.scan_bodies(error, [&](std::int64_t id, const PatchBody& body) {
        if (q.after > 0 && id <= q.after) return true;
        if (q.before > 0 && id >= q.before) return false; // the bodies come in id order
        if (f.any && !allowed.count(id)) return true;
        for (const ParameterCondition& c : q.where)
            if (!condition_holds(c, body)) return true;
        const int dist = q.like ? patch_distance(*q.like, body) : 0;
        if (q.like && q.within >= 0 && dist > q.within) return true;
        if (streamed && !held) {
            if (skipped < offset) {
                ++skipped;
                return true;
            }
            if (!each(id)) {
                stopped = true;
                return false;
            }
            return !bounded || ++given < limit;
        }
        if (held) {
            hits.emplace_back(0, id);
            return true;
        }
        const std::pair<int, PatchId> hit(dist, id);
        if (!bounded || hits.size() < wanted) {
            hits.push_back(hit);
            if (bounded) std::push_heap(hits.begin(), hits.end());
        } else if (hit < hits.front()) {
            std::pop_heap(hits.begin(), hits.end());
            hits.back() = hit;
            std::push_heap(hits.begin(), hits.end());
        }
        return true;
    });
    if (!ok) return false;
    if (stopped || (streamed && !held)) return true;
    if (held) {
        // Just before `before`: the last of those found, after the offset from there.
        const std::size_t keep = bounded ? std::min(hits.size(), std::size_t(limit)) : hits.size();
        for (std::size_t k = hits.size() - keep; k < hits.size(); ++k)
            if (!each(hits[k].second)) break;
        return true;
    }
    std::sort(hits.begin(), hits.end());
    const std::size_t end = bounded ? std::min(hits.size(), wanted) : hits.size();
    for (std::size_t k = std::size_t(offset); k < end; ++k)
        if (!each(hits[k].second)) break;
    return true;
}

} // namespace

void add_text_functions(sqlite3* db) {
    sqlite3_create_function(db, "fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                            nullptr, &fold_function, nullptr, nullptr);
}

bool PatchLibrary::find(const PatchQuery& q, std::vector<LibraryPatch>& out, std::string& error) {
    out.clear();
    return find_each(
        q,
        [&](LibraryPatch& p) {
            out.push_back(std::move(p));
            return true;
        },
        error);
}

bool PatchLibrary::find_each(const PatchQuery& q, const std::function<bool(LibraryPatch&)>& each,
                             std::string& error) {
    bool ok = true;
    const bool listed = matching(
        *impl_, q, false,
        [&](PatchId id) {
            LibraryPatch p;
            if (!get(id, p, error)) return ok = false;
            if (!q.with_sources) p.sources.clear();
            return each(p);
        },
        error);
    return listed && ok;
}

bool PatchLibrary::count_found(const PatchQuery& q, std::int64_t& n, std::string& error) {
    n = 0;
    return matching(
        *impl_, q, true,
        [&](PatchId) {
            ++n;
            return true;
        },
        error);
}

bool PatchLibrary::count(std::int64_t& n, std::string& error) {
    return read_row(*impl_, Row::needed, "SELECT count(*) FROM patch", "reading the library", error,
                    [&](const Statement& st) { n = st.integer(0); });
}

bool PatchLibrary::get(PatchId id, LibraryPatch& p, std::string& error) {
    Impl& d = *impl_;
    sqlite3_stmt* row =
        d.prepare("SELECT body, name, favourite, note FROM patch WHERE id = ?", error);
    if (!row) return false;
    p = LibraryPatch{};
    p.id = id;
    {
        Statement st(row);
        st.bind(1, id);
        int rc = st.step();
        if (rc == SQLITE_DONE) {
            error = "no patch " + std::to_string(id) + " in the library";
            return false;
        }
        if (rc != SQLITE_ROW || !st.body(0, p.body)) {
            error = d.failure("reading the library");
            return false;
        }
        p.name = st.text(1);
        p.favourite = st.integer(2) != 0;
        p.note = st.text(3);
    }
    // Tags that cannot be read fail the read, as places do: a patch is never
    // handed out without some of its tags (a change of its tags starts from them).
    const bool read =
        read_rows(
            d, "SELECT tag FROM tag WHERE patch = ? ORDER BY tag", "reading the library", error,
            [&](const Statement& t) { p.tags.push_back(t.text(0)); }, id) &&
        read_rows(
            d, "SELECT kind, file, place, port, time FROM source WHERE patch = ? ORDER BY time, id",
            "reading the library", error,
            [&](const Statement& s) {
                PatchPlace pl;
                pl.kind = PatchPlace::Kind(s.integer(0));
                pl.file = s.text(1);
                if (pl.kind == PatchPlace::in_slot) pl.slot = int(s.integer(2));
                if (pl.kind == PatchPlace::at_offset) pl.offset = s.integer(2);
                pl.port = s.text(3);
                pl.time = s.integer(4);
                p.sources.push_back(pl);
            },
            id);
    if (!read) return false;
    p.places = int(p.sources.size());
    return d.read_lineage(id, p.lineage, error);
}

bool PatchLibrary::lookup(const PatchBody& body, std::optional<PatchId>& out, std::string& error) {
    return read_value(*impl_, "SELECT id FROM patch WHERE body = ?", out, error, body);
}

bool PatchLibrary::by_name(const std::string& name, std::vector<PatchId>& out, std::string& error) {
    out.clear();
    return read_rows(
        *impl_, "SELECT id FROM patch WHERE name = ? COLLATE NOCASE ORDER BY id",
        "reading the library", error, [&](const Statement& st) { out.push_back(st.integer(0)); },
        name);
}

} // namespace tw
