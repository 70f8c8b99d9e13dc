// Opening the library file: made on first use, refused untouched when it is
// not a library of ours, is damaged, or was made by a newer schema.
#include "patchlib/library_db.h"

#include "pc/safe_write.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <thread>
#include <unistd.h>

namespace tw {

namespace {

constexpr int RETRY_MS = 5; // between two tries of what SQLite did not wait for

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
)";

// The steps from each version to the next, in order: steps[k] takes a library
// of version k + 1 to version k + 2. A library made by an older TONEWRIGHT is
// taken up in place, every step in the transaction that makes it or opens it
// for writing, so that it is at one version or the next, never between.
const char* const steps[] = {
    // 2: a bank the owner arranged (put, move, swap, clear) is theirs; an
    // import of its file leaves it as it is.
    "ALTER TABLE bank ADD COLUMN arranged INTEGER NOT NULL DEFAULT 0;"
    "CREATE INDEX bank_of_source ON bank(source_file);",
    // 3: a patch's id is never given again once it is deleted: a lib:ID kept
    // in a script or a list must not come to name another patch. The highest
    // id a deleted patch had is kept here (SQLite gives a new row the highest
    // id there plus one, so deleting the newest would hand its id out again).
    // Ids deleted before this step left no trace; the newest there is the floor.
    "CREATE TABLE patch_ids(deleted_up_to INTEGER NOT NULL);"
    "INSERT INTO patch_ids VALUES((SELECT coalesce(max(id), 0) FROM patch));",
    // 4: where a patch made here came from: how it was made and its parents
    // (null when a parent is gone), for a morph the step of how many.
    "CREATE TABLE lineage("
    "  patch INTEGER PRIMARY KEY REFERENCES patch(id),"
    "  how INTEGER NOT NULL,"
    "  first INTEGER REFERENCES patch(id),"
    "  second INTEGER REFERENCES patch(id),"
    "  step INTEGER NOT NULL DEFAULT 0,"
    "  steps INTEGER NOT NULL DEFAULT 0,"
    "  made INTEGER NOT NULL);"
    "CREATE INDEX lineage_first ON lineage(first);"
    "CREATE INDEX lineage_second ON lineage(second);",
};
// PRAGMA user_version of the tables after every step: the version is set
// after each step, never written in one.
constexpr int SCHEMA = 1 + int(std::size(steps));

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

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

// What an existing file is, by its kind alone: "" for a file SQLite may
// open, else why it is no library. Only a regular file is opened: a FIFO
// would hold the program in open() until some other program writes to it,
// a device is no file of ours. Its bytes are SQLite's to read (it says when
// they are no database): a file of the library opened and closed here again
// would end this program's locks on it, which SQLite holds through
// descriptors of its own, and another program could then write the library
// while this one reads or writes it.
std::string kind_problem(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return "is a folder, not a patch library";
    if (S_ISFIFO(st.st_mode)) return "is a FIFO, not a patch library";
    if (S_ISSOCK(st.st_mode)) return "is a socket, not a patch library";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "is a device, not a patch library";
    if (!S_ISREG(st.st_mode)) return "is not a regular file, so not a patch library";
    return "";
}

// File systems on which SQLite's WAL cannot work: its index lives in shared
// memory (a mapping of the -shm file), which is not shared between the
// machines that mount a network file system, or is refused altogether (9p).
// SQLite's documentation says to use a rollback journal there. Known by the
// file system's magic number, or else by the type of the mount that holds
// `folder` (a 9p share reports the magic number of the disk it serves).
const char* network_file_system(const std::string& folder) {
    static const struct {
        unsigned long magic;
        const char* type; // as /proc/self/mounts names it
        const char* name;
    } kinds[] = {
        {0x6969, "nfs", "NFS"},           {0x6969, "nfs4", "NFS"},
        {0x517B, "smbfs", "SMB"},         {0xFF534D42, "cifs", "SMB"},
        {0xFE534D42, "smb3", "SMB"},      {0x01021997, "9p", "9p"},
        {0x5346414F, "afs", "AFS"},       {0x00C36400, "ceph", "Ceph"},
        {0x0BD00BD0, "lustre", "Lustre"}, {0x47504653, "gpfs", "GPFS"},
    };
    struct statfs fs {};
    if (::statfs(folder.c_str(), &fs) == 0)
        for (const auto& k : kinds)
            if ((static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFul) == k.magic) return k.name;
    char real[PATH_MAX];
    if (!::realpath(folder.c_str(), real)) return nullptr;
    const std::string where = std::string(real) + "/";
    std::ifstream mounts("/proc/self/mounts");
    std::string best_point, best_type;
    for (std::string line; std::getline(mounts, line);) {
        std::istringstream in(line);
        std::string source, point, type;
        in >> source >> point >> type;
        const std::string prefix = point == "/" ? "/" : point + "/";
        if (where.rfind(prefix, 0) == 0 && prefix.size() >= best_point.size()) {
            best_point = prefix;
            best_type = type;
        }
    }
    for (const auto& k : kinds)
        if (best_type == k.type) return k.name;
    return nullptr;
}

// A failure of the WAL's shared memory: the -shm file cannot be opened,
// grown, mapped or locked.
bool shared_memory_refused(sqlite3* db) {
    switch (sqlite3_extended_errcode(db)) {
    case SQLITE_IOERR_SHMOPEN:
    case SQLITE_IOERR_SHMSIZE:
    case SQLITE_IOERR_SHMMAP:
    case SQLITE_IOERR_SHMLOCK:
        return true;
    default:
        return false;
    }
}

// "file:" URI of `path` for SQLite, with what the URI syntax reserves escaped.
std::string file_uri(const std::string& path) {
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20 || c == 0x7F) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            uri += hex;
        } else {
            uri += char(c);
        }
    }
    return uri;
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
        if (!had_wal && exists(path + "-wal", st) && st.st_size == 0)
            ::unlink((path + "-wal").c_str());
        if (!had_shm && exists(path + "-shm", st)) ::unlink((path + "-shm").c_str());
    }
};

// The schema's version and how many tables and indexes the file holds. A
// failure is left unsaid: the opening reads SQLite's code itself, and it is
// no failure of a change (busy() stays as it was).
bool schema_state(PatchLibrary::Impl& d, int& version, std::int64_t& tables, std::string& error) {
    sqlite3_stmt* s = d.prepare("SELECT (SELECT user_version FROM pragma_user_version), (SELECT "
                                "count(*) FROM sqlite_schema)",
                                error);
    if (!s) return false;
    Statement st(s);
    if (st.step() != SQLITE_ROW) return false;
    version = int(st.integer(0));
    tables = st.integer(1);
    return true;
}

// Waits for another program's lock until the change's (or this wait's) end
// of BUSY_WAIT, a little at a time. SQLite calls it with `tries` 0 when a
// wait begins.
int busy_wait(void* arg, int tries) {
    using Clock = PatchLibrary::Impl::Clock;
    auto& d = *static_cast<PatchLibrary::Impl*>(arg);
    if (!d.patient) return 0;
    const Clock::time_point now = Clock::now();
    if (tries == 0 && d.deadline == Clock::time_point{})
        d.wait_until = now + PatchLibrary::Impl::BUSY_WAIT;
    const Clock::time_point until = d.deadline != Clock::time_point{} ? d.deadline : d.wait_until;
    if (now >= until) return 0;
    const Clock::duration nap =
        std::min<Clock::duration>(std::chrono::milliseconds(tries < 20 ? 1 : 10), until - now);
    std::this_thread::sleep_for(nap);
    return 1;
}

// How the file's first page looks to a connection that neither locks nor
// makes anything beside it (SQLite's immutable mode), before the library is
// opened for real: a file of a newer schema, another program's database or
// no database at all is refused without a -wal or -shm ever made beside it.
// What it reads is the main file only, without what a WAL holds yet, so it
// refuses only what no later write can undo.
std::string refused_at_first_sight(const std::string& path, const std::string& given, int schema) {
    sqlite3* db = nullptr;
    std::string why;
    if (sqlite3_open_v2((file_uri(path) + "?immutable=1").c_str(), &db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT (SELECT user_version FROM pragma_user_version), "
                               "(SELECT count(*) FROM sqlite_schema)",
                               -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW) {
            const int version = sqlite3_column_int(s, 0);
            if (version > schema)
                why = given + ": the library was made by a newer TONEWRIGHT (schema " +
                      std::to_string(version) + ", this one knows " + std::to_string(schema) +
                      "); it is left as it is";
            else if (version == 0 && sqlite3_column_int64(s, 1) > 0)
                why = given + ": is not a patch library (an SQLite database of another program)";
        } else if ((sqlite3_errcode(db) & 0xFF) == SQLITE_NOTADB) {
            why = given + ": is not a patch library (not an SQLite database)";
        }
        sqlite3_finalize(s);
    }
    sqlite3_close_v2(db);
    return why;
}

// The library's file, or its journal or log, has grown to within a page
// of this program's file size limit (ulimit -f), past which every write
// fails with EFBIG. SQLite keeps the error number of the failed write of
// the log or journal to itself, and the calls after it change errno.
bool near_size_limit(const std::string& path) {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
    for (const char* beside : {"", "-wal", "-journal"}) {
        struct stat st {};
        if (exists(path + beside, st) &&
            std::uint64_t(st.st_size) + 65536 >= std::uint64_t(limit.rlim_cur))
            return true;
    }
    return false;
}

// A writer stopped part-way through a change kept in a rollback journal (a
// new library switched to its WAL, a library where a network file system
// keeps a rollback journal) leaves the journal hot: the file holds part of
// the change until the journal puts the pages back. SQLite does that at the
// first read of a connection that may write, and a read-only connection
// refuses to read. One that may write is opened for that read alone, so that
// what the owner asked only to read is read as the last whole change left it.
bool play_back_journal(const std::string& uri) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(uri.c_str(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                              nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_busy_timeout(db, int(PatchLibrary::Impl::BUSY_WAIT.count()));
        ok = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) ==
             SQLITE_OK;
    }
    sqlite3_close_v2(db);
    return ok;
}

// What the system said beneath an SQLite failure, in the owner's words, or "".
std::string system_trouble(int err) {
    switch (err) {
    case ENOSPC:
    case EDQUOT:
        return "the disk is full";
    case EFBIG:
        return "the file size limit of this program is reached";
    case EROFS:
        return "the file system is read-only";
    case EACCES:
    case EPERM:
        return "permission denied";
    default:
        return "";
    }
}

} // namespace

PatchLibrary::Impl::~Impl() {
    for (auto& [sql, s] : statements)
        sqlite3_finalize(s);
    if (db) sqlite3_close_v2(db);
}

sqlite3_stmt* PatchLibrary::Impl::prepare(const std::string& sql, std::string& error) {
    auto it = statements.find(sql);
    if (it != statements.end()) return it->second;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &s,
                           nullptr) != SQLITE_OK) {
        error = failure("reading the library");
        return nullptr;
    }
    statements[sql] = s;
    return s;
}

bool PatchLibrary::Impl::exec(const char* sql, std::string& error) {
    // SQLite answers some waits at once instead of through the busy handler:
    // a change of the journal mode, or a transaction begun while another
    // program makes the file. Those are tried again, within the same bound
    // as the waits SQLite makes, so that the whole never passes BUSY_WAIT.
    const BusyBound bound(*this);
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    while ((rc & 0xFF) == SQLITE_BUSY && patient && Clock::now() < deadline) {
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
    last_failure = code;
    const std::string beneath =
        system_trouble(near_size_limit(path) ? EFBIG : sqlite3_system_errno(db));
    switch (code) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return path + ": the library is damaged (" + sqlite3_errmsg(db) + "); it is left as it is";
    case SQLITE_FULL:
        return path + ": the disk is full; the library is as it was before";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return path + ": another program kept the library locked for " +
               std::to_string(BUSY_WAIT.count() / 1000) +
               " seconds; nothing was changed, try again";
    case SQLITE_READONLY:
        return path + ": the library is read-only (the file cannot be written)";
    case SQLITE_IOERR:
        if (!beneath.empty()) return path + ": " + beneath + "; the library is as it was before";
        return path + ": the disk refused " + doing + " (" + sqlite3_errmsg(db) + ")";
    default:
        return path + ": " + doing + " failed (" + sqlite3_errmsg(db) + ")";
    }
}

bool PatchLibrary::Impl::writable(std::string& error) const {
    if (!read_only) return true;
    error = path + ": the library is read-only (" + read_only_why + ")";
    return false;
}

namespace {

// The library files found whole by a connection of this program (device
// and inode): another connection to one of them (the editor has several)
// need not read it all again.
std::mutex whole_files_mutex;
std::set<std::pair<dev_t, ino_t>> whole_files;

} // namespace

bool PatchLibrary::Impl::fit_for_change(std::string& error) {
    last_failure = SQLITE_OK;
    if (!writable(error)) return false;
    if (checked) return true;
    struct stat st {};
    const bool known = ::stat(absolute.c_str(), &st) == 0;
    if (known) {
        std::lock_guard<std::mutex> lock(whole_files_mutex);
        if (whole_files.count({st.st_dev, st.st_ino})) return checked = true;
    }
    // Every page of the file looked at once (b-trees, free list, the rows'
    // form; a third of a second on a library of a million patches), before
    // this connection's first change: a change written into a damaged file
    // can spread the damage, and the owner's copy is the file as it is.
    std::string said;
    if (!read_row(*this, Row::needed, "PRAGMA quick_check(1)", "reading the library", error,
                  [&](const Statement& check) { said = check.text(0); }))
        return false;
    if (said == "ok") {
        checked = true;
        if (known) {
            std::lock_guard<std::mutex> lock(whole_files_mutex);
            whole_files.insert({st.st_dev, st.st_ino});
        }
        return true;
    }
    // "*** in database main ***\nPage 11: btreeInitPage() returns error code 11"
    const std::string heading = "*** in database main ***\n";
    if (said.rfind(heading, 0) == 0) said.erase(0, heading.size());
    std::replace(said.begin(), said.end(), '\n', ' ');
    error = path + ": the library is damaged (" + said + "); it is left as it is";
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
    return chosen_path("", "");
}

std::string PatchLibrary::chosen_path(const std::string& given, const std::string& preferred) {
    if (!given.empty()) return given;
    if (const char* p = std::getenv("TONEWRIGHT_LIBRARY"); p && *p) return p;
    if (!preferred.empty()) return preferred;
    if (const char* d = std::getenv("XDG_DATA_HOME"); d && *d == '/')
        return std::string(d) + "/tonewright/library.sqlite";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/tonewright/library.sqlite";
}

void PatchLibrary::wait_for_others(bool wait) {
    impl_->patient = wait;
}

bool PatchLibrary::busy() const {
    return impl_->last_failure == SQLITE_BUSY || impl_->last_failure == SQLITE_LOCKED;
}

bool PatchLibrary::ready_to_change(std::string& error) {
    return impl_->fit_for_change(error);
}

const std::string& PatchLibrary::notice() const {
    return impl_->notice;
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
    const std::string folder = folder_of(path);
    struct stat st {};
    const bool there = exists(path, st);
    bool read_only = false, immutable = false;
    bool may_write = !there; // the file and its folder can be written
    std::string read_only_why;
    if (there) {
        if (std::string p = kind_problem(st); !p.empty()) {
            error = given + ": " + p;
            return nullptr;
        }
        if (std::string why = refused_at_first_sight(path, given, SCHEMA); !why.empty()) {
            error = why;
            return nullptr;
        }
        const bool mode_writable = mode_allows_writing(st.st_mode);
        const bool file_writable = mode_writable && ::access(path.c_str(), W_OK) == 0;
        const bool on_read_only_media = mode_writable && !file_writable && errno == EROFS;
        const bool folder_writable = ::access(folder.c_str(), W_OK) == 0;
        may_write = file_writable && folder_writable;
        if (access == Access::read_only) {
            read_only = true;
            read_only_why = "opened for reading";
        } else if (on_read_only_media) {
            read_only = true;
            read_only_why = "it is on a read-only file system";
        } else if (!file_writable) {
            read_only = true;
            read_only_why = "the file cannot be written";
        } else if (!folder_writable) {
            // Its journal, whichever kind, is a file beside it.
            read_only = true;
            read_only_why = "its folder cannot be written";
        }
        // A library this program may not write (another owner's, on read-only
        // media) is read as it is, with nothing made beside it: SQLite's
        // shared index and log would be files of ours in another's folder, or
        // cannot be made at all. While a log is there, another program is at
        // work on the library, and its index is read as that program keeps it.
        // A journal a writer left part-way must be played back before the
        // file is read: read without it, the file could hold half a change.
        struct stat wal {
        }, journal{};
        immutable = read_only && (!file_writable || !folder_writable) &&
                    !exists(path + "-wal", wal) &&
                    !(exists(path + "-journal", journal) && journal.st_size > 0);
    } else {
        if (access == Access::read_only) {
            error = given + ": no patch library there (import some patches first)";
            return nullptr;
        }
        if (!make_folders(path)) {
            error = given + ": its folder cannot be made (" + std::strerror(errno) + ")";
            return nullptr;
        }
    }
    const char* network = network_file_system(folder);
    const Sidecars sidecars(path);
    std::unique_ptr<Impl> impl;
    auto refuse = [&](std::string why, bool not_a_database = false) {
        error = std::move(why);
        impl.reset();
        if (not_a_database) sidecars.remove_made();
        return nullptr;
    };
    // Once, and again with a rollback journal when the WAL's shared memory
    // turns out to be refused where no file system said so.
    bool rollback_journal = network != nullptr;
    bool played_back = false;
    for (int attempt = 0;; ++attempt) {
        // The WAL's shared memory refused on this attempt: the next keeps a rollback journal.
        auto refused_shared_memory = [&] {
            if (attempt > 0 || rollback_journal || !shared_memory_refused(impl->db)) return false;
            impl.reset();
            sidecars.remove_made();
            rollback_journal = true;
            return true;
        };
        impl = std::make_unique<Impl>();
        impl->path = given;
        impl->absolute = path;
        impl->read_only = read_only;
        impl->read_only_why = read_only_why;
        int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
        flags |= read_only ? SQLITE_OPEN_READONLY
                           : SQLITE_OPEN_READWRITE | (there ? 0 : SQLITE_OPEN_CREATE);
        const std::string uri = file_uri(path) + (immutable ? "?immutable=1" : "");
        if (sqlite3_open_v2(uri.c_str(), &impl->db, flags, nullptr) != SQLITE_OK) {
            return refuse(impl->db ? given + ": cannot be opened (" + sqlite3_errmsg(impl->db) + ")"
                                   : given + ": cannot be opened");
        }
        sqlite3_extended_result_codes(impl->db, 0);
        sqlite3_busy_handler(impl->db, busy_wait, impl.get());
        add_text_functions(impl->db);
        std::string e;
        // A file in WAL mode is read, where the WAL cannot work, with its
        // index in this program's memory (SQLite's exclusive locking) until
        // its journal is a rollback journal again.
        if (rollback_journal && !read_only) impl->exec("PRAGMA locking_mode = EXCLUSIVE", e);

        // The schema's version and tables, read before anything is written.
        // One statement, one snapshot: another program making the library at
        // this moment is seen before or after, never half-way.
        int version = -1;
        std::int64_t tables = -1;
        schema_state(*impl, version, tables, e);
        if (version < 0 || tables < 0) {
            const int code = sqlite3_errcode(impl->db) & 0xFF;
            if (code == SQLITE_NOTADB)
                return refuse(given + ": is not a patch library (not an SQLite database)", true);
            if (code == SQLITE_CORRUPT)
                return refuse(given + ": the library is damaged (" + sqlite3_errmsg(impl->db) +
                                  "); it is left as it is",
                              true);
            if (sqlite3_extended_errcode(impl->db) == SQLITE_READONLY_ROLLBACK && !played_back) {
                impl.reset();
                played_back = true;
                if (may_write && play_back_journal(file_uri(path))) continue;
                return refuse(
                    given +
                    ": cannot be read: a program writing it was stopped part-way, and only "
                    "one that may write the file can put it back as it was (from " +
                    given + "-journal)");
            }
            if (read_only && shared_memory_refused(impl->db) && attempt == 0 && !immutable) {
                impl.reset();
                sidecars.remove_made();
                struct stat wal {};
                if (exists(path + "-wal", wal) && wal.st_size > 0)
                    return refuse(given +
                                  ": cannot be read: its file system refuses the shared memory "
                                  "that another program's unfinished log needs");
                immutable = rollback_journal = true;
                continue;
            }
            if (refused_shared_memory()) continue;
            // Busy beyond the wait, or locked: another program is at work on
            // the library, and what SQLite keeps beside it is that program's.
            const std::string beneath =
                system_trouble(near_size_limit(path) ? EFBIG : sqlite3_system_errno(impl->db));
            return refuse(given + ": cannot be read (" +
                          (beneath.empty() ? sqlite3_errmsg(impl->db) : beneath) + ")");
        }
        if (version > SCHEMA) {
            return refuse(given + ": the library was made by a newer TONEWRIGHT (schema " +
                          std::to_string(version) + ", this one knows " + std::to_string(SCHEMA) +
                          "); it is left as it is");
        }
        if (version == 0 && tables > 0) {
            return refuse(given +
                          ": is not a patch library (an SQLite database of another program)");
        }
        if (version == 0 && impl->read_only) {
            return refuse(given + ": is an empty file, not a patch library yet");
        }
        const std::string fs =
            network ? std::string(network) : std::string("the file system refuses shared memory");
        if (rollback_journal && !impl->read_only) {
            if (!impl->exec("PRAGMA journal_mode = DELETE", error)) return refuse(error);
            impl->exec("PRAGMA locking_mode = NORMAL", e);
            schema_state(*impl, version, tables, e); // the exclusive lock let go
            impl->notice = given + ": a rollback journal, not a WAL (" + fs +
                           "): a change waits until no other program reads the library";
        } else if (rollback_journal && immutable) {
            // A library in WAL mode read where its shared memory is refused.
            impl->notice = given + ": read as it is, without locks (" + fs + ")";
        } else if (!impl->read_only) {
            // Another program reading the library in its rollback journal (over
            // a network file system) keeps that journal.
            if (!impl->exec("PRAGMA journal_mode = WAL", error) &&
                (sqlite3_errcode(impl->db) & 0xFF) != SQLITE_BUSY)
                return refuse(error);
            if (!impl->exec("PRAGMA synchronous = NORMAL", error)) return refuse(error);
            // A file that was kept in a rollback journal is read through the WAL from now on.
            if (version > 0 && !schema_state(*impl, version, tables, e)) {
                if (refused_shared_memory()) continue;
                return refuse(impl->failure("reading the library"));
            }
        }
        if (version < SCHEMA && !impl->read_only) {
            // A library of an older TONEWRIGHT is taken up only when whole: a
            // damaged file is never written to.
            if (version > 0 && !impl->fit_for_change(error)) return refuse(error);
            // Made or taken up whole or not at all; another program doing the
            // same at once waits, and then finds it done. A new file's first
            // write is the first use of the WAL's shared memory.
            if (!impl->exec("BEGIN IMMEDIATE", error)) {
                if (refused_shared_memory()) continue;
                return refuse(error);
            }
            int now_version = -1;
            std::int64_t now_tables = -1;
            if (!schema_state(*impl, now_version, now_tables, e) ||
                (now_version == 0 && now_tables > 0)) {
                impl->exec("ROLLBACK", e);
                return refuse(given +
                              ": is not a patch library (an SQLite database of another program)");
            }
            auto at_version = [&](int v) {
                return impl->exec(("PRAGMA user_version = " + std::to_string(v)).c_str(), error);
            };
            if (now_version == 0 && !(impl->exec(schema_sql, error) && at_version(1))) {
                impl->exec("ROLLBACK", e);
                return refuse(error);
            }
            for (int v = std::max(now_version, 1); v < SCHEMA; ++v)
                if (!(impl->exec(steps[v - 1], error) && at_version(v + 1))) {
                    impl->exec("ROLLBACK", e);
                    return refuse(error);
                }
            if (!impl->exec("COMMIT", error)) return refuse(error);
            if (now_version == 0) impl->checked = true; // made here, whole
            version = SCHEMA;
        }
        // An older library opened for reading is read as it is: without what
        // later steps add.
        impl->version = version;
        break;
    }
    return std::unique_ptr<PatchLibrary>(new PatchLibrary(std::move(impl)));
}

} // namespace tw
