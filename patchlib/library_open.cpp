// Opening the library file: made on first use, refused untouched when it is
// not a library of ours, is damaged, or was made by a newer schema.
#include "patchlib/library_db.h"

#include "pc/safe_write.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {

namespace {

constexpr int SCHEMA = 2;              // PRAGMA user_version the tables have after every step below
constexpr int BUSY_TIMEOUT_MS = 10000; // how long a change waits for another program's
constexpr int RETRY_MS = 5;            // between two tries of what SQLite did not wait for

const char* const schema_sql = R"(
CREATE TABLE patch(
  id INTEGER PRIMARY KEY,
  body BLOB NOT NULL UNIQUE,
  name TEXT NOT NULL,
  name_given INTEGER NOT NULL DEFAULT 0,
  favourite INTEGER NOT NULL DEFAULT 0,
  note TEXT NOT NULL DEFAULT '',
  added INTEGER NOT NULL);
CREATE TABLE source(
  id INTEGER PRIMARY KEY,
  patch INTEGER NOT NULL REFERENCES patch(id),
  kind INTEGER NOT NULL,
  file TEXT NOT NULL,
  place INTEGER NOT NULL,
  port TEXT NOT NULL,
  time INTEGER NOT NULL);
CREATE UNIQUE INDEX source_once ON source(patch, kind, file, place);
CREATE TABLE tag(
  patch INTEGER NOT NULL REFERENCES patch(id),
  tag TEXT NOT NULL,
  PRIMARY KEY(patch, tag)) WITHOUT ROWID;
CREATE INDEX tag_patches ON tag(tag, patch);
CREATE VIRTUAL TABLE words USING fts5(name, tags, note, tokenize = 'unicode61 remove_diacritics 2', prefix = '1 2');
CREATE TABLE body_chunk(chunk INTEGER PRIMARY KEY, bodies BLOB NOT NULL);
CREATE TABLE bank(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE COLLATE NOCASE,
  source_file TEXT NOT NULL DEFAULT '',
  created INTEGER NOT NULL);
CREATE TABLE bank_slot(
  bank INTEGER NOT NULL REFERENCES bank(id),
  slot INTEGER NOT NULL CHECK(slot BETWEEN 0 AND 127),
  patch INTEGER NOT NULL REFERENCES patch(id),
  PRIMARY KEY(bank, slot)) WITHOUT ROWID;
PRAGMA user_version = 1;
)";

// The steps from each version to the next, in order: steps[k] takes a library
// of version k + 1 to version k + 2. A library made by an older TONEWRIGHT is
// taken up in place, every step in the transaction that makes it or opens it
// for writing, so that it is at one version or the next, never between.
const char* const steps[] = {
    // 2: a bank the owner arranged (put, move, swap, clear) is theirs; an
    // import of its file leaves it as it is.
    "ALTER TABLE bank ADD COLUMN arranged INTEGER NOT NULL DEFAULT 0;"
    "CREATE INDEX bank_of_source ON bank(source_file);"
    "PRAGMA user_version = 2;",
};
static_assert(std::size(steps) == SCHEMA - 1, "a step for every version after the first");

bool exists(const std::string& path, struct stat& st) {
    return ::stat(path.c_str(), &st) == 0;
}

// The folders of `path` made, as mkdir -p does.
bool make_folders(const std::string& path) {
    for (std::size_t at = 1; (at = path.find('/', at)) != std::string::npos; ++at) {
        std::string dir = path.substr(0, at);
        if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// What an existing file is, by its kind alone: "" for a file SQLite may
// open, else why it is no library. Its bytes are SQLite's to read (it says
// when they are no database): a file of the library opened and closed here
// again would end this program's locks on it, which SQLite holds through
// descriptors of its own, and another program could then write the library
// while this one reads or writes it.
std::string header_problem(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return "is a folder, not a patch library";
    return "";
}

// The files SQLite keeps beside a library in WAL mode. Opening a file that
// then proves to be no SQLite database, or a damaged one, may have made them:
// they go again, so that the file is left as it was found. Nothing else
// removes them:
// while another program has the library open they are its shared index and
// log, and taking them from under it damages the library.
struct Sidecars {
    std::string path;
    bool had_wal = false, had_shm = false;
    explicit Sidecars(const std::string& p) : path(p) {
        struct stat st {};
        had_wal = exists(path + "-wal", st);
        had_shm = exists(path + "-shm", st);
    }
    void remove_made() const {
        struct stat st {};
        if (!had_wal && exists(path + "-wal", st) && st.st_size == 0) ::unlink((path + "-wal").c_str());
        if (!had_shm && exists(path + "-shm", st)) ::unlink((path + "-shm").c_str());
    }
};

// The schema's version and how many tables and indexes the file holds.
bool schema_state(PatchLibrary::Impl& d, int& version, std::int64_t& tables, std::string& error) {
    sqlite3_stmt* s =
        d.prepare("SELECT (SELECT user_version FROM pragma_user_version), (SELECT count(*) FROM sqlite_schema)", error);
    if (!s) return false;
    Statement st(s);
    if (st.step() != SQLITE_ROW) return false;
    version = int(st.integer(0));
    tables = st.integer(1);
    return true;
}

} // namespace

PatchLibrary::Impl::~Impl() {
    for (auto& [sql, s] : statements) sqlite3_finalize(s);
    if (db) sqlite3_close_v2(db);
}

sqlite3_stmt* PatchLibrary::Impl::prepare(const std::string& sql, std::string& error) {
    auto it = statements.find(sql);
    if (it != statements.end()) return it->second;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr) !=
        SQLITE_OK) {
        error = failure("reading the library");
        return nullptr;
    }
    statements[sql] = s;
    return s;
}

bool PatchLibrary::Impl::exec(const char* sql, std::string& error) {
    // SQLite answers some waits at once instead of through the busy timeout:
    // a change of the journal mode, or a transaction begun while another
    // program makes the file. Those are tried again for as long.
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    for (int waited_ms = 0; (rc & 0xFF) == SQLITE_BUSY && waited_ms < BUSY_TIMEOUT_MS; waited_ms += RETRY_MS) {
        ::usleep(RETRY_MS * 1000);
        rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        error = failure("writing the library");
        return false;
    }
    return true;
}

std::string PatchLibrary::Impl::failure(const char* doing) const {
    const int code = sqlite3_errcode(db) & 0xFF;
    switch (code) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return path + ": the library is damaged (" + sqlite3_errmsg(db) + ")";
    case SQLITE_FULL: return path + ": the disk is full; the library is as it was before";
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return path + ": another program kept the library busy too long; try again";
    case SQLITE_READONLY: return path + ": the library is read-only (the file cannot be written)";
    case SQLITE_IOERR: return path + ": the disk refused " + doing + " (" + sqlite3_errmsg(db) + ")";
    default: return path + ": " + doing + " failed (" + sqlite3_errmsg(db) + ")";
    }
}

bool PatchLibrary::Impl::writable(std::string& error) const {
    if (!read_only) return true;
    error = path + ": the library is read-only (" + read_only_why + ")";
    return false;
}

PatchLibrary::PatchLibrary(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PatchLibrary::~PatchLibrary() = default;

const std::string& PatchLibrary::path() const {
    return impl_->path;
}
bool PatchLibrary::read_only() const {
    return impl_->read_only;
}
std::string PatchLibrary::why_read_only() const {
    std::string why;
    impl_->writable(why);
    return why;
}

std::string PatchLibrary::default_path() {
    if (const char* p = std::getenv("TONEWRIGHT_LIBRARY"); p && *p) return p;
    if (const char* d = std::getenv("XDG_DATA_HOME"); d && *d == '/')
        return std::string(d) + "/tonewright/library.sqlite";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/tonewright/library.sqlite";
}

std::unique_ptr<PatchLibrary> PatchLibrary::open(const std::string& given, Access access,
                                                 std::string& error) {
    if (given.empty()) {
        error = "the library's file name is empty";
        return nullptr;
    }
    std::string path = given;
    if (path[0] != '/') {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + path;
    }
    auto impl = std::make_unique<Impl>();
    impl->path = given;
    struct stat st {};
    const bool there = exists(path, st);
    int flags = SQLITE_OPEN_NOMUTEX;
    if (there) {
        if (std::string p = header_problem(st); !p.empty()) {
            error = given + ": " + p;
            return nullptr;
        }
        if (access == Access::read_only) {
            impl->read_only = true;
            impl->read_only_why = "opened for reading";
        } else if (!mode_allows_writing(st.st_mode) || ::access(path.c_str(), W_OK) != 0) {
            impl->read_only = true;
            impl->read_only_why = "the file cannot be written";
        }
        flags |= impl->read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    } else {
        if (access == Access::read_only) {
            error = given + ": no patch library there (import some patches first)";
            return nullptr;
        }
        if (!make_folders(path)) {
            error = given + ": its folder cannot be made (" + std::strerror(errno) + ")";
            return nullptr;
        }
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    }
    const Sidecars sidecars(path);
    auto refuse = [&](std::string why, bool not_a_database = false) {
        error = std::move(why);
        impl.reset();
        if (not_a_database) sidecars.remove_made();
        return nullptr;
    };
    if (sqlite3_open_v2(path.c_str(), &impl->db, flags, nullptr) != SQLITE_OK) {
        error = impl->db ? given + ": cannot be opened (" + sqlite3_errmsg(impl->db) + ")"
                         : given + ": cannot be opened";
        return nullptr;
    }
    sqlite3_extended_result_codes(impl->db, 0);
    sqlite3_busy_timeout(impl->db, BUSY_TIMEOUT_MS);
    add_text_functions(impl->db);

    // The schema's version and tables, read before anything is written.
    int version = -1;
    std::int64_t tables = -1;
    {
        // One statement, one snapshot: another program making the library at
        // this moment is seen before or after, never half-way.
        std::string e;
        schema_state(*impl, version, tables, e);
        if (version < 0 || tables < 0) {
            const int code = sqlite3_errcode(impl->db) & 0xFF;
            if (code == SQLITE_NOTADB)
                return refuse(given + ": is not a patch library (not an SQLite database)", true);
            if (code == SQLITE_CORRUPT)
                return refuse(given + ": the library is damaged (" + sqlite3_errmsg(impl->db) +
                                  "); it is left as it is",
                              true);
            // Busy beyond the wait, or locked: another program is at work on
            // the library, and what SQLite keeps beside it is that program's.
            return refuse(given + ": cannot be read (" + sqlite3_errmsg(impl->db) + ")");
        }
    }
    if (version > SCHEMA) {
        return refuse(given + ": the library was made by a newer TONEWRIGHT (schema " + std::to_string(version) +
                      ", this one knows " + std::to_string(SCHEMA) + "); it is left as it is");
    }
    if (version == 0 && tables > 0) {
        return refuse(given + ": is not a patch library (an SQLite database of another program)");
    }
    if (version == 0 && impl->read_only) {
        return refuse(given + ": is an empty file, not a patch library yet");
    }
    if (!impl->read_only) {
        if (!impl->exec("PRAGMA journal_mode = WAL", error)) return nullptr;
        if (!impl->exec("PRAGMA synchronous = NORMAL", error)) return nullptr;
    }
    if (version < SCHEMA && !impl->read_only) {
        // Made or taken up whole or not at all; another program doing the
        // same at once waits, and then finds it done.
        if (!impl->exec("BEGIN IMMEDIATE", error)) return nullptr;
        std::string e;
        int now_version = -1;
        std::int64_t now_tables = -1;
        if (!schema_state(*impl, now_version, now_tables, e) || (now_version == 0 && now_tables > 0)) {
            impl->exec("ROLLBACK", e);
            return refuse(given + ": is not a patch library (an SQLite database of another program)");
        }
        if (now_version == 0 && !impl->exec(schema_sql, error)) {
            impl->exec("ROLLBACK", e);
            return nullptr;
        }
        for (int v = std::max(now_version, 1); v < SCHEMA; ++v)
            if (!impl->exec(steps[v - 1], error)) {
                impl->exec("ROLLBACK", e);
                return nullptr;
            }
        if (!impl->exec("COMMIT", error)) return nullptr;
    }
    return std::unique_ptr<PatchLibrary>(new PatchLibrary(std::move(impl)));
}

} // namespace tw
