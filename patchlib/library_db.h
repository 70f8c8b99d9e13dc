// What the library's parts share: the connection, its prepared statements,
// the body index, and how SQLite's failures are said.
#pragma once

#include "patchlib/patch_library.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tw {

// Bytes bound as a blob (a std::string alone binds as text).
struct Blob {
    const std::string& bytes;
};

// One prepared statement, reset and cleared of its bindings on every use.
class Statement {
  public:
    explicit Statement(sqlite3_stmt* s) : s_(s) {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    ~Statement() { sqlite3_reset(s_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int k, std::int64_t v) {
        sqlite3_bind_int64(s_, k, v);
        return *this;
    }
    Statement& bind(int k, const std::string& v) {
        sqlite3_bind_text(s_, k, v.data(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int k, const PatchBody& v) {
        sqlite3_bind_blob(s_, k, v.data(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int k, const Blob& v) {
        sqlite3_bind_blob(s_, k, v.bytes.data(), int(v.bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // `values` bound to the parameters 1, 2 ... in order.
    template <class... Values> Statement& bind_all(const Values&... values) {
        [[maybe_unused]] int k = 0;
        (bind(++k, values), ...);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or the failure's code.
    int step() { return sqlite3_step(s_); }
    std::int64_t integer(int col) const { return sqlite3_column_int64(s_, col); }
    std::string text(int col) const {
        const unsigned char* t = sqlite3_column_text(s_, col);
        return t ? std::string(reinterpret_cast<const char*>(t),
                               std::size_t(sqlite3_column_bytes(s_, col)))
                 : std::string();
    }
    bool body(int col, PatchBody& out) const;
    // A blob's bytes, until the next step ("" for none).
    std::string_view blob(int col) const {
        const void* b = sqlite3_column_blob(s_, col);
        return b ? std::string_view(static_cast<const char*>(b),
                                    std::size_t(sqlite3_column_bytes(s_, col)))
                 : std::string_view();
    }

  private:
    sqlite3_stmt* s_;
};

constexpr int BODY_CHUNK = 200;                        // patches a row: one page of 4096 bytes
constexpr int BODY_ENTRY = 1 + int(PATCH_BODY_LENGTH); // a presence byte, the body

struct PatchLibrary::Impl {
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds BUSY_WAIT{
        10000}; // the most a change waits for another program

    sqlite3* db = nullptr;
    std::string path;
    std::string absolute; // the path made absolute
    bool read_only = false;
    std::string read_only_why; // "opened for reading", "the file cannot be written"
    std::string notice;        // how the library is kept where that is not as usual
    bool checked = false;      // the file was found whole before this connection's first change
    bool patient = true;       // waits for another program's lock (else fails at once)
    mutable int last_failure = SQLITE_OK; // SQLite's code behind the last failure() of a change
    int open_transactions = 0;            // begin() without commit() yet
    // The id the next new patch gets, once known in the open transaction
    // (0: not yet): the write lock is this connection's until its end, so
    // no other program adds a patch meanwhile.
    PatchId next_id = 0;
    // Until when a wait for another program's lock may last: the end of
    // BUSY_WAIT from the start of the change (or statement) that waits, so
    // that SQLite's own waits and ours add up to BUSY_WAIT at most.
    Clock::time_point deadline{};
    Clock::time_point wait_until{};           // of one wait outside a bounded change
    static constexpr int LINEAGE_VERSION = 4; // the schema that keeps lineage
    int version = 0; // the schema's: an older library opened read-only keeps its own
    // Every patch's 18 bytes are also kept in rows of BODY_CHUNK patches (by
    // id), so that a search by parameters or likeness reads a few thousand
    // rows and scans the bytes in memory. New ones wait here for the commit.
    std::map<std::int64_t, PatchBody> new_bodies;
    std::map<std::string, sqlite3_stmt*> statements;

    ~Impl();
    // The statement for `sql`, prepared once; nullptr with `error` set.
    sqlite3_stmt* prepare(const std::string& sql, std::string& error);
    // Runs `sql` with no bindings and no rows.
    bool exec(const char* sql, std::string& error);
    // The line for a failure of SQLite: "PATH: the library is damaged ...", "PATH: full disk" ...
    std::string failure(const char* doing) const;
    // False with `error` when the library may not be changed.
    bool writable(std::string& error) const;
    // writable(), and the file whole (PRAGMA quick_check, once a connection):
    // a damaged library is named and never written to.
    bool fit_for_change(std::string& error);
    // The patch row (and its words) for `body`, or the one there: as add()
    // names it, inside the open transaction.
    bool insert_patch(const PatchBody& body, const std::string& name, bool name_given,
                      std::int64_t now, Added& out, std::string& error);
    // The lineage given to `id` unless it has one or is one of its parents,
    // inside the open transaction.
    bool keep_lineage(PatchId id, const PatchLineage& lineage, std::int64_t now,
                      std::string& error);
    // A patch going: its lineage, and it as a parent (its children's parent
    // becomes 0, no longer here), so that an id used again is no one's parent.
    bool forget_lineage(PatchId id, std::string& error);
    // The lineage of `id`, if it has one (none in a library older than lineage).
    bool read_lineage(PatchId id, std::optional<PatchLineage>& out, std::string& error);
    // Writes new_bodies into their rows, inside the open transaction.
    bool flush_bodies(std::string& error);
    // Calls `each(id, body)` for every patch, lowest id first, until it returns false.
    template <class F> bool scan_bodies(std::string& error, F each);
    // Runs `change` in a transaction of its own unless one is open.
    template <class F> bool change(std::string& error, F change);
};

// Bounds the waits of everything in its scope to one BUSY_WAIT (the
// outermost bound wins).
class BusyBound {
  public:
    explicit BusyBound(PatchLibrary::Impl& d)
        : d_(d), own_(d.deadline == PatchLibrary::Impl::Clock::time_point{}) {
        if (own_) d_.deadline = PatchLibrary::Impl::Clock::now() + PatchLibrary::Impl::BUSY_WAIT;
    }
    ~BusyBound() {
        if (own_) d_.deadline = {};
    }
    BusyBound(const BusyBound&) = delete;
    BusyBound& operator=(const BusyBound&) = delete;

  private:
    PatchLibrary::Impl& d_;
    bool own_;
};

template <class F> bool PatchLibrary::Impl::change(std::string& error, F f) {
    if (!fit_for_change(error)) return false;
    const BusyBound bound(*this);
    const bool own = open_transactions == 0;
    if (own && !exec("BEGIN IMMEDIATE", error)) return false;
    if (own) next_id = 0;
    if (!f()) {
        if (own) {
            std::string ignored;
            exec("ROLLBACK", ignored);
        }
        if (own) new_bodies.clear();
        return false;
    }
    if (own) {
        if (!flush_bodies(error) || !exec("COMMIT", error)) {
            std::string ignored;
            exec("ROLLBACK", ignored);
            new_bodies.clear();
            return false;
        }
    }
    return true;
}

template <class F> bool PatchLibrary::Impl::scan_bodies(std::string& error, F each) {
    sqlite3_stmt* s = prepare("SELECT chunk, bodies FROM body_chunk ORDER BY chunk", error);
    if (!s) return false;
    Statement st(s);
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        const std::int64_t first = st.integer(0) * BODY_CHUNK;
        const auto* b = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, 1));
        const int n = sqlite3_column_bytes(s, 1) / BODY_ENTRY;
        PatchBody body;
        for (int k = 0; k < n; ++k, b += BODY_ENTRY) {
            if (!b[0]) continue;
            std::copy(b + 1, b + BODY_ENTRY, body.begin());
            if (!each(first + k, body)) return true;
        }
    }
    if (rc != SQLITE_DONE) {
        error = failure("reading the patches");
        return false;
    }
    return true;
}

// `row()` for every row of `st`, whose columns it reads; false with `error`
// set when SQLite fails on the way (`doing`: "reading the library" ...).
template <class F>
bool each_row(PatchLibrary::Impl& d, Statement& st, const char* doing, std::string& error, F row) {
    int rc;
    while ((rc = st.step()) == SQLITE_ROW)
        row();
    if (rc != SQLITE_DONE) {
        error = d.failure(doing);
        return false;
    }
    return true;
}

// `text` cut to `most` characters at a character's end.
std::string cut_chars(const std::string& text, std::size_t most);
// The patch's name cut to PATCH_NAME_MAX characters at a character's end.
std::string cut_name(const std::string& name);
// True when `s` is UTF-8 text.
bool is_utf8(const std::string& s);
// The SQL functions the library's statements use on this connection:
// fold(text), the text with its case folded as tags compare (fold_case).
void add_text_functions(sqlite3* db);
// Runs the change `sql` with `values` as its parameters, in order; false with
// `error` set on a failure: `taken`, when given, where the row would break a
// constraint (a name there already), else what SQLite said.
template <class... Values>
bool run_unless_taken(PatchLibrary::Impl& d, const char* sql, const std::string& taken,
                      std::string& error, const Values&... values) {
    sqlite3_stmt* s = d.prepare(sql, error);
    if (!s) return false;
    Statement st(s);
    const int rc = st.bind_all(values...).step();
    if (rc == SQLITE_DONE) return true;
    error = rc == SQLITE_CONSTRAINT && !taken.empty() ? taken : d.failure("writing the library");
    return false;
}
// The same, where no constraint has a message of its own.
template <class... Values>
bool run_with(PatchLibrary::Impl& d, const char* sql, std::string& error, const Values&... values) {
    return run_unless_taken(d, sql, std::string(), error, values...);
}
// Runs the change `sql` with `id` as its only parameter.
inline bool run_for(PatchLibrary::Impl& d, const char* sql, PatchId id, std::string& error) {
    return run_with(d, sql, error, id);
}

// Whether a query read by read_row must give a row.
enum class Row {
    needed, // no row is a failure, said as SQLite's are
    if_any, // no row is no row
};
// Runs the query `sql` with `values` as its parameters, in order, and calls
// `row(st)` on its first row, if it gives one; false with `error` set on a
// failure (`doing`: "reading the library" ...).
template <class F, class... Values>
bool read_row(PatchLibrary::Impl& d, Row wanted, const char* sql, const char* doing,
              std::string& error, F row, const Values&... values) {
    sqlite3_stmt* s = d.prepare(sql, error);
    if (!s) return false;
    Statement st(s);
    const int rc = st.bind_all(values...).step();
    if (rc == SQLITE_ROW) {
        row(std::as_const(st));
        return true;
    }
    if (rc == SQLITE_DONE && wanted == Row::if_any) return true;
    error = d.failure(doing);
    return false;
}
// The first column of the first row of the query `sql` with `values` as its
// parameters; none in `out` when it gives no row.
template <class... Values>
bool read_value(PatchLibrary::Impl& d, const char* sql, std::optional<std::int64_t>& out,
                std::string& error, const Values&... values) {
    out.reset();
    return read_row(
        d, Row::if_any, sql, "reading the library", error,
        [&](const Statement& st) { out = st.integer(0); }, values...);
}
// Runs the query `sql` with `values` as its parameters, in order, and calls
// `row(st)` on each of its rows, as each_row does.
template <class F, class... Values>
bool read_rows(PatchLibrary::Impl& d, const char* sql, const char* doing, std::string& error, F row,
               const Values&... values) {
    sqlite3_stmt* s = d.prepare(sql, error);
    if (!s) return false;
    Statement st(s);
    st.bind_all(values...);
    return each_row(d, st, doing, error, [&] { row(std::as_const(st)); });
}

} // namespace tw
