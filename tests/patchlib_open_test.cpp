// Opening and changing the library's file when something stands in the way:
// another program's lock (a change waits ten seconds in all, then fails), a
// damaged file (never written to), a file system whose shared memory the
// WAL cannot have (a rollback journal instead), and a newer library (refused
// with nothing made beside it).
#include "patchlib/patch_library.h"
#include "tests/support/library_checks.h"
#include "tests/support/library_damage.h"
#include "tests/support/patch_files.h"
#include "tests/support/temp_dir.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <thread>

namespace tw {
namespace {

PatchBody body_of(int base) {
    PatchBody b{};
    for (int k = 0; k < 16; ++k)
        b[std::size_t(k)] = std::uint8_t((base + k) & 0x7F);
    b[16] = 0x51;
    b[17] = 0x18;
    return b;
}

PatchPlace slot_place(int slot) {
    PatchPlace p;
    p.file = "/banks/b.syx";
    p.slot = slot;
    p.time = 1000;
    return p;
}

// A library of `n` patches at `path`.
void make_library(const std::string& path, int n) {
    std::string error;
    auto lib = PatchLibrary::open(path, PatchLibrary::Access::read_write, error);
    ASSERT_TRUE(lib) << error;
    ASSERT_TRUE(lib->begin(error)) << error;
    for (int k = 0; k < n; ++k) {
        PatchLibrary::Added a;
        ASSERT_TRUE(
            lib->add(body_of(k), slot_place(k % 128), "b " + std::to_string(k), false, a, error))
            << error;
    }
    ASSERT_TRUE(lib->commit(error)) << error;
}

// The journal the file's header names (its bytes 18 and 19: 2 for WAL, 1
// for a rollback journal), read without SQLite, which would make a -shm.
std::string journal_mode(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return "";
    const test::Bytes b = test::read_file(path);
    if (b.size() < 20) return "";
    return b[18] == 2 ? "wal" : b[18] == 1 ? "delete" : "?";
}

using Clock = std::chrono::steady_clock;

// Another program holds the library's write lock for longer than a change
// may wait: the change fails after ten seconds (not ten seconds for each
// of SQLite's tries), says why in one line, and changes nothing.
TEST(LibraryOpen, AChangeWaitsTenSecondsInAllForAnotherProgramsLock) {
    test::TempDir dir("tw-open");
    const std::string path = dir / "lib.sqlite";
    make_library(path, 3);
    struct Case {
        const char* name;
        std::function<bool(PatchLibrary&, std::string&)> change;
    } cases[] = {
        {"a change of its own (a name)",
         [](PatchLibrary& l, std::string& e) { return l.set_name(1, "New", e); }},
        {"the transaction of an import",
         [](PatchLibrary& l, std::string& e) { return l.begin(e); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        // Let go once the change has failed, or after 40 s, so that a wait
        // without bound ends too.
        std::promise<void> failed;
        std::thread release([other, done = failed.get_future()] {
            done.wait_for(std::chrono::seconds(40));
            sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        });
        std::string error;
        auto lib = PatchLibrary::open(path, PatchLibrary::Access::read_write, error);
        ASSERT_TRUE(lib) << error;
        const Clock::time_point t0 = Clock::now();
        EXPECT_FALSE(c.change(*lib, error));
        const double waited = std::chrono::duration<double>(Clock::now() - t0).count();
        EXPECT_GE(waited, 9.5);
        EXPECT_LT(waited, 15.0);
        failed.set_value();
        EXPECT_TRUE(lib->busy());
        EXPECT_EQ(error, path + ": another program kept the library locked for 10 seconds; nothing "
                                "was changed, try again");
        release.join();
        sqlite3_close(other);
        lib->rollback();
    }
    std::string error;
    auto lib = PatchLibrary::open(path, PatchLibrary::Access::read_only, error);
    LibraryPatch p;
    ASSERT_TRUE(lib && lib->get(1, p, error)) << error;
    EXPECT_EQ(p.name, "b 0");
}

// A page in the middle of the file damaged, where no change of these goes:
// each change is refused with the damage named, and the file stays as it is.
TEST(LibraryOpen, ADamagedLibraryIsNeverWrittenTo) {
    test::TempDir dir("tw-open");
    const std::string path = dir / "lib.sqlite";
    make_library(path, 600);
    test::Bytes bytes = test::read_file(path);
    ASSERT_GT(bytes.size(), 40000u);
    ASSERT_TRUE(test::damage_middle_page(bytes));
    test::write_file(path, bytes);
    struct Case {
        const char* name;
        std::function<bool(PatchLibrary&, std::string&)> change;
    } cases[] = {
        {"name", [](PatchLibrary& l, std::string& e) { return l.set_name(1, "New", e); }},
        {"tag", [](PatchLibrary& l, std::string& e) { return l.add_tags(1, {"t"}, e); }},
        {"favourite", [](PatchLibrary& l, std::string& e) { return l.set_favourite(1, true, e); }},
        {"note", [](PatchLibrary& l, std::string& e) { return l.set_note(1, "n", e); }},
        {"bank new", [](PatchLibrary& l, std::string& e) { return l.bank_new("zz", e); }},
        {"add",
         [](PatchLibrary& l, std::string& e) {
             PatchLibrary::Added a;
             return l.add(body_of(1000), slot_place(3), "x", false, a, e);
         }},
        {"begin", [](PatchLibrary& l, std::string& e) { return l.begin(e); }},
        {"ready_to_change", [](PatchLibrary& l, std::string& e) { return l.ready_to_change(e); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto lib = PatchLibrary::open(path, PatchLibrary::Access::read_write, error);
        ASSERT_TRUE(lib) << error; // its first pages are whole
        EXPECT_FALSE(c.change(*lib, error));
        EXPECT_EQ(error.rfind(path + ": the library is damaged (", 0), 0u) << error;
        EXPECT_NE(error.find("); it is left as it is"), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        lib.reset();
        EXPECT_EQ(test::read_file(path), bytes);
    }
}

// The page of the tag rows damaged, the rest whole: a patch read from the
// library is refused with the damage named, never handed out without its
// tags (or, for a patch without any, as if it had none).
TEST(LibraryOpen, APatchWhoseTagsCannotBeReadIsNotHandedOut) {
    test::TempDir dir("tw-open");
    const std::string path = dir / "lib.sqlite";
    make_library(path, 3);
    {
        auto lib = test::open_rw(path);
        ASSERT_TRUE(lib);
        std::string error;
        ASSERT_TRUE(lib->add_tags(1, {"brass", "warm"}, error)) << error;
    }
    const std::optional<std::string> root =
        test::pragma_value(path, "SELECT rootpage FROM sqlite_schema WHERE name = 'tag'");
    ASSERT_TRUE(root);
    test::Bytes bytes = test::read_file(path);
    const std::size_t at = (std::stoul(*root) - 1) * test::LIBRARY_PAGE;
    ASSERT_LT(at + 4, bytes.size());
    bytes[at + 3] = 0xFF; // more cells than a page holds
    bytes[at + 4] = 0xFF;
    test::write_file(path, bytes);
    for (auto access : {PatchLibrary::Access::read_only, PatchLibrary::Access::read_write}) {
        std::string error;
        auto lib = PatchLibrary::open(path, access, error);
        ASSERT_TRUE(lib) << error;
        for (PatchId id : {1, 2}) {
            SCOPED_TRACE(id);
            LibraryPatch p;
            error.clear();
            EXPECT_FALSE(lib->get(id, p, error));
            EXPECT_EQ(error.rfind(path + ": the library is damaged (", 0), 0u) << error;
        }
    }
}

// Every row of every table of the library, as text.
std::string contents(const std::string& path) {
    return test::library_rows(path) +
           test::rows_of(path, {"SELECT deleted_up_to FROM patch_ids",
                                "SELECT patch, how, first, second, step, steps, made FROM lineage "
                                "ORDER BY patch"});
}

// A statement of a change that SQLite refuses part-way (a trigger of the
// file's fails it, as a full disk or a broken page would at that statement):
// the change says which, in one line, and leaves the library as it was.
TEST(LibraryOpen, AChangeRefusedAtAnyOfItsStatementsLeavesTheLibraryAsItWas) {
    using Change = std::function<bool(PatchLibrary&, std::string&)>;
    auto bank_file = [](const char* file, std::optional<PatchId> a11) {
        return [file, a11](PatchLibrary& l, std::string& e) {
            BankSlots slots{};
            slots[0] = a11;
            std::string name;
            return l.bank_of_file(file, "f", slots, name, e);
        };
    };
    auto remove = [](PatchId id) -> Change {
        return [id](PatchLibrary& l, std::string& e) { return l.remove(id, true, e); };
    };
    auto add = [](int base, PatchPlace place, bool name_given) {
        return [base, place, name_given](PatchLibrary& l, std::string& e) {
            PatchLibrary::Added a;
            return l.add(body_of(base), place, "x", name_given, a, e);
        };
    };
    PatchPlace received;
    received.kind = PatchPlace::received;
    received.port = "Juno";
    const PatchLineage of_1{PatchLineage::variation, 1, 0, 0, 0};
    const std::string refused = ": writing the library failed (integer overflow)";
    struct Case {
        const char* name;
        const char* when; // the statement refused: "INSERT ON bank_slot" ...
        Change change;
        std::string says;
    } cases[] = {
        {"a slot put", "INSERT ON bank_slot",
         [](PatchLibrary& l, std::string& e) { return l.bank_put("b", 2, 3, e); }, refused},
        {"a bank of a file taken as the owner's", "UPDATE ON bank",
         [](PatchLibrary& l, std::string& e) { return l.bank_put("f", 2, 3, e); }, refused},
        {"a slot moved", "UPDATE ON bank_slot",
         [](PatchLibrary& l, std::string& e) { return l.bank_move("b", 0, 5, e); }, refused},
        {"two slots swapped", "DELETE ON bank_slot",
         [](PatchLibrary& l, std::string& e) { return l.bank_swap("b", 0, 1, e); }, refused},
        {"a swapped slot written again", "INSERT ON bank_slot",
         [](PatchLibrary& l, std::string& e) { return l.bank_swap("b", 0, 1, e); }, refused},
        {"a slot cleared", "DELETE ON bank_slot",
         [](PatchLibrary& l, std::string& e) { return l.bank_clear("b", 0, e); }, refused},
        {"a bank made", "INSERT ON bank",
         [](PatchLibrary& l, std::string& e) { return l.bank_new("n", e); }, refused},
        {"a bank copied", "INSERT ON bank_slot",
         [](PatchLibrary& l, std::string& e) { return l.bank_copy("b", "c", e); }, refused},
        {"a bank renamed", "UPDATE ON bank",
         [](PatchLibrary& l, std::string& e) { return l.bank_rename("b", "r", e); }, refused},
        {"a bank's slots deleted", "DELETE ON bank_slot",
         [](PatchLibrary& l, std::string& e) { return l.bank_delete("b", e); }, refused},
        {"a bank deleted", "DELETE ON bank",
         [](PatchLibrary& l, std::string& e) { return l.bank_delete("b", e); }, refused},
        {"a file's new bank", "INSERT ON bank", bank_file("/banks/g.syx", 1), refused},
        {"a file's slot written", "INSERT ON bank_slot", bank_file("/banks/f.syx", 2), refused},
        {"a file's slot cleared", "DELETE ON bank_slot", bank_file("/banks/f.syx", std::nullopt),
         refused},
        {"a name", "UPDATE ON patch",
         [](PatchLibrary& l, std::string& e) { return l.set_name(1, "N", e); }, refused},
        {"a note", "UPDATE ON patch",
         [](PatchLibrary& l, std::string& e) { return l.set_note(1, "n", e); }, refused},
        {"a favourite", "UPDATE ON patch",
         [](PatchLibrary& l, std::string& e) { return l.set_favourite(1, true, e); }, refused},
        {"a tag added", "INSERT ON tag",
         [](PatchLibrary& l, std::string& e) { return l.add_tags(1, {"t"}, nullptr, e); }, refused},
        {"a tag removed", "DELETE ON tag",
         [](PatchLibrary& l, std::string& e) { return l.remove_tags(2, {"old"}, nullptr, e); },
         refused},
        {"a new patch", "INSERT ON patch", add(1000, slot_place(9), false), refused},
        {"a new patch's place", "INSERT ON source", add(1000, slot_place(9), false), refused},
        {"a received patch's place", "INSERT ON source", add(1000, received, false), refused},
        {"a place of a patch there", "INSERT ON source", add(0, slot_place(9), false), refused},
        {"a name given to a patch there", "UPDATE ON patch", add(0, slot_place(9), true), refused},
        {"a new patch's bytes", "INSERT ON body_chunk", add(1000, slot_place(9), false), refused},
        {"a patch made, its lineage", "INSERT ON lineage",
         [of_1](PatchLibrary& l, std::string& e) {
             PatchLibrary::Added a;
             return l.add_made(body_of(1000), "m", of_1, a, e);
         },
         refused},
        {"a lineage given", "INSERT ON lineage",
         [of_1](PatchLibrary& l, std::string& e) { return l.set_lineage(2, of_1, e); }, refused},
        {"a deleted patch's slots", "DELETE ON bank_slot", remove(1), refused},
        {"a deleted patch's places", "DELETE ON source", remove(1), refused},
        {"a deleted patch's tags", "DELETE ON tag", remove(2), refused},
        {"a deleted patch's lineage", "DELETE ON lineage", remove(3), refused},
        {"a deleted parent", "UPDATE ON lineage", remove(1), refused},
        {"a deleted patch", "DELETE ON patch", remove(3), refused},
        {"a deleted patch's id kept", "UPDATE ON patch_ids", remove(3), refused},
        {"a deleted patch's bytes", "UPDATE ON body_chunk", remove(3), refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir("tw-open");
        const std::string path = dir / "lib.sqlite";
        make_library(path, 3);
        {
            // Patches 1..3; bank "b" of the owner's (A11 1, A12 2), bank "f"
            // of a file (A11 1); patch 2 tagged, patch 3 a variation of 1.
            auto lib = test::open_rw(path);
            ASSERT_TRUE(lib);
            std::string e, name;
            BankSlots f{};
            f[0] = 1;
            ASSERT_TRUE(lib->bank_new("b", e) && lib->bank_put("b", 0, 1, e) &&
                        lib->bank_put("b", 1, 2, e) &&
                        lib->bank_of_file("/banks/f.syx", "f", f, name, e) &&
                        lib->add_tags(2, {"old"}, nullptr, e) && lib->set_lineage(3, of_1, e))
                << e;
        }
        test::make_database(path, ("CREATE TRIGGER refused BEFORE " + std::string(c.when) +
                                   " BEGIN SELECT abs(-9223372036854775807 - 1); END")
                                      .c_str());
        const std::string before = contents(path);
        auto lib = test::open_rw(path);
        ASSERT_TRUE(lib);
        std::string error;
        EXPECT_FALSE(c.change(*lib, error));
        EXPECT_EQ(error, path + c.says);
        EXPECT_EQ(contents(path), before);
    }
}

// A VFS like the system's whose files refuse the shared memory of the WAL's
// index, as a 9p share without a cache does (mmap of the -shm file fails).
sqlite3_vfs refusing_vfs;
sqlite3_io_methods refusing_methods;
int refuse_shm_map(sqlite3_file*, int, int, int, void volatile**) {
    return SQLITE_IOERR_SHMMAP;
}
int open_refusing(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out) {
    sqlite3_vfs* unix_vfs = static_cast<sqlite3_vfs*>(refusing_vfs.pAppData);
    const int rc = unix_vfs->xOpen(unix_vfs, name, file, flags, out);
    if (rc == SQLITE_OK && file->pMethods && (flags & SQLITE_OPEN_MAIN_DB)) {
        refusing_methods = *file->pMethods;
        refusing_methods.xShmMap = refuse_shm_map;
        file->pMethods = &refusing_methods;
    }
    return rc;
}

// While it lives, every connection this process opens refuses shared memory.
struct SharedMemoryRefused {
    SharedMemoryRefused() {
        sqlite3_vfs* unix_vfs = sqlite3_vfs_find(nullptr);
        refusing_vfs = *unix_vfs;
        refusing_vfs.zName = "tw-refuses-shared-memory";
        refusing_vfs.pAppData = unix_vfs;
        refusing_vfs.xOpen = open_refusing;
        sqlite3_vfs_register(&refusing_vfs, 1);
        unix_vfs_ = unix_vfs;
    }
    ~SharedMemoryRefused() {
        sqlite3_vfs_register(unix_vfs_, 1);
        sqlite3_vfs_unregister(&refusing_vfs);
    }
    sqlite3_vfs* unix_vfs_;
};

// Where the WAL's shared memory is refused, the library keeps a rollback
// journal, says so once, and works: a new one, and one made in WAL mode
// elsewhere (its WAL taken in and its journal changed, its patches kept).
// A library opened only to be read is read as it is.
TEST(LibraryOpen, WhereSharedMemoryIsRefusedTheLibraryKeepsARollbackJournal) {
    struct Case {
        const char* name;
        int made_before; // patches, in WAL mode before the refusal; 0: none, the library is made
                         // under it
        PatchLibrary::Access access;
        const char* notice;
    } cases[] = {
        {"a new library", 0, PatchLibrary::Access::read_write,
         ": a rollback journal, not a WAL (the file system refuses shared memory): a change waits "
         "until no other program reads the library"},
        {"a library made in WAL mode", 5, PatchLibrary::Access::read_write,
         ": a rollback journal, not a WAL (the file system refuses shared memory): a change waits "
         "until no other program reads the library"},
        {"a library made in WAL mode, read", 5, PatchLibrary::Access::read_only,
         ": read as it is, without locks (the file system refuses shared memory)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir("tw-open");
        const std::string path = dir / "lib.sqlite";
        if (c.made_before) make_library(path, c.made_before);
        ASSERT_EQ(journal_mode(path), c.made_before ? "wal" : "");
        std::int64_t n = -1;
        {
            SharedMemoryRefused refused;
            std::string error;
            auto lib = PatchLibrary::open(path, c.access, error);
            ASSERT_TRUE(lib) << error;
            EXPECT_EQ(lib->notice(), path + c.notice);
            if (c.access == PatchLibrary::Access::read_write) {
                PatchLibrary::Added a;
                ASSERT_TRUE(lib->add(body_of(99), slot_place(99), "new", false, a, error)) << error;
                // Another connection (another program) sees it.
                auto other = PatchLibrary::open(path, PatchLibrary::Access::read_write, error);
                ASSERT_TRUE(other) << error;
                ASSERT_TRUE(other->count(n, error)) << error;
                EXPECT_EQ(n, c.made_before + 1);
                ASSERT_TRUE(other->set_name(a.id, "renamed", error)) << error;
                LibraryPatch p;
                ASSERT_TRUE(lib->get(a.id, p, error)) << error;
                EXPECT_EQ(p.name, "renamed");
            } else {
                ASSERT_TRUE(lib->count(n, error)) << error;
                EXPECT_EQ(n, c.made_before);
            }
        }
        EXPECT_EQ(journal_mode(path),
                  c.access == PatchLibrary::Access::read_write ? "delete" : "wal");
        EXPECT_FALSE(std::filesystem::exists(path + "-shm"));
        EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    }
}

// A library of a newer schema, kept in WAL mode as ours are, is refused
// with nothing made beside it, whether opened to be read or to be changed.
// A library kept in a rollback journal while another program holds its
// write lock cannot be read: a reader that does not wait says so, and never
// takes the failure for an answer (no such bank, no such patch, none there).
TEST(LibraryOpen, AReadThatCannotWaitForAnotherProgramsLockSaysSo) {
    test::TempDir dir("tw-open");
    const std::string path = dir / "lib.sqlite";
    SharedMemoryRefused refused;
    make_library(path, 3);
    auto lib = test::open_rw(path);
    ASSERT_TRUE(lib);
    std::string error;
    ASSERT_TRUE(lib->bank_new("b", error)) << error;
    struct Case {
        const char* name;
        std::function<bool(PatchLibrary&, std::string&)> read;
    } cases[] = {
        {"the count",
         [](PatchLibrary& l, std::string& e) {
             std::int64_t n = 0;
             return l.count(n, e);
         }},
        {"a patch by its bytes",
         [](PatchLibrary& l, std::string& e) {
             std::optional<PatchId> id;
             return l.lookup(body_of(0), id, e);
         }},
        {"a bank by its name",
         [](PatchLibrary& l, std::string& e) {
             LibraryBank b;
             BankSlots slots;
             return l.bank("b", b, slots, e);
         }},
        {"every bank",
         [](PatchLibrary& l, std::string& e) {
             std::vector<LibraryBank> all;
             return l.banks(all, e);
         }},
        {"the banks that hold a patch",
         [](PatchLibrary& l, std::string& e) {
             std::vector<PatchLibrary::BankPlace> places;
             return l.banks_holding(1, places, e);
         }},
        {"patches by their name",
         [](PatchLibrary& l, std::string& e) {
             std::vector<PatchId> ids;
             return l.by_name("b 0", ids, e);
         }},
    };
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    lib->wait_for_others(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        error.clear();
        EXPECT_FALSE(c.read(*lib, error));
        EXPECT_EQ(error, path + ": another program kept the library locked for 10 seconds; nothing "
                                "was changed, try again");
    }
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.read(*lib, error)) << error;
    }
}

TEST(LibraryOpen, ANewerLibraryIsRefusedWithNothingMadeBesideIt) {
    test::TempDir dir("tw-open");
    const std::string path = dir / "newer.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(
                  db, "PRAGMA journal_mode = WAL; CREATE TABLE patch(x); PRAGMA user_version = 5;",
                  nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    ASSERT_EQ(dir.files(), std::vector<std::string>{"newer.sqlite"});
    const test::Bytes before = test::read_file(path);
    for (auto access : {PatchLibrary::Access::read_only, PatchLibrary::Access::read_write}) {
        std::string error;
        EXPECT_FALSE(PatchLibrary::open(path, access, error));
        EXPECT_EQ(error, path + ": the library was made by a newer TONEWRIGHT (schema 5, this one "
                                "knows 4); it is left as it is");
        EXPECT_EQ(dir.files(), std::vector<std::string>{"newer.sqlite"});
        EXPECT_EQ(test::read_file(path), before);
    }
}

// A writer killed part-way through a change, run in a child process that
// ends without a word (as SIGKILL ends a program) while `sql` is not
// committed: what it leaves beside the library is as a killed writer's.
void killed_while(const std::string& path, const char* sql) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        sqlite3* db = nullptr;
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) _exit(1);
        _exit(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The library a killed writer left, and how many patches it holds as its
// last whole change left it (-1: none, the library was being made).
struct KilledWriter {
    const char* what;
    std::function<void(const std::string& path)> leave;
    int patches;
};

constexpr int KEPT = 128; // make_library makes as many different patches at most
// Every patch renamed, in so few pages of memory that most of the change is
// in the file before its end: only the journal has the pages as they were.
const char* const half_renamed = "PRAGMA cache_size = 2; BEGIN; UPDATE patch SET name = 'half'; "
                                 "UPDATE words SET name = 'half';";

const KilledWriter killed_writers[] = {
    {"a change kept in a rollback journal, half of it in the file",
     [](const std::string& path) {
         make_library(path, KEPT);
         sqlite3* db = nullptr;
         ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
         ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr),
                   SQLITE_OK);
         sqlite3_close(db);
         const test::Bytes before = test::read_file(path);
         killed_while(path, half_renamed);
         ASSERT_GT(std::filesystem::file_size(path + "-journal"), 0u);
         ASSERT_NE(test::read_file(path), before); // pages of the change in the file
     },
     KEPT},
    {"a change in the WAL, with its shared index",
     [](const std::string& path) {
         make_library(path, KEPT);
         killed_while(path, half_renamed);
         ASSERT_GT(std::filesystem::file_size(path + "-wal"), 0u);
         ASSERT_TRUE(std::filesystem::exists(path + "-shm"));
     },
     KEPT},
    {"a new library being switched to its WAL",
     [](const std::string& path) {
         // As a writer killed at that moment left them: the file's first
         // page written, its journal naming the file as empty before.
         std::filesystem::copy_file(TW_SOURCE_DIR "/tests/reference/killed-making.sqlite", path);
         std::filesystem::copy_file(TW_SOURCE_DIR "/tests/reference/killed-making.sqlite-journal",
                                    path + "-journal");
     },
     -1},
};

class LibraryAfterAKilledWriter : public ::testing::TestWithParam<KilledWriter> {};

// Found, read and changed after it, as the last whole change left it: what a
// killed writer leaves never refuses the owner's library, even to a program
// that only reads.
TEST_P(LibraryAfterAKilledWriter, OpensAsTheLastWholeChangeLeftIt) {
    const KilledWriter& c = GetParam();
    for (auto access : {PatchLibrary::Access::read_only, PatchLibrary::Access::read_write}) {
        SCOPED_TRACE(access == PatchLibrary::Access::read_only ? "read-only" : "read-write");
        test::TempDir dir("tw-killed");
        const std::string path = dir / "lib.sqlite";
        c.leave(path);
        if (HasFatalFailure()) return;
        std::string error;
        auto lib = PatchLibrary::open(path, access, error);
        if (c.patches < 0 && access == PatchLibrary::Access::read_only) {
            EXPECT_FALSE(lib);
            EXPECT_EQ(error, path + ": is an empty file, not a patch library yet");
            continue;
        }
        ASSERT_TRUE(lib) << error;
        std::int64_t n = -1;
        ASSERT_TRUE(lib->count(n, error)) << error;
        EXPECT_EQ(n, std::max(c.patches, 0));
        if (c.patches > 0) {
            LibraryPatch p;
            ASSERT_TRUE(lib->get(KEPT, p, error)) << error;
            EXPECT_EQ(p.name, "b " + std::to_string(KEPT - 1));
            PatchQuery q;
            q.words = {"half"};
            std::vector<LibraryPatch> found;
            ASSERT_TRUE(lib->find(q, found, error)) << error;
            EXPECT_TRUE(found.empty());
        }
        if (access == PatchLibrary::Access::read_write) {
            PatchLibrary::Added a;
            EXPECT_TRUE(lib->add(body_of(KEPT + 1), slot_place(0), "after", false, a, error))
                << error;
        }
        lib.reset();
        EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
        EXPECT_EQ(test::integrity_check(path), "ok");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, LibraryAfterAKilledWriter, ::testing::ValuesIn(killed_writers),
                         [](const ::testing::TestParamInfo<KilledWriter>& info) {
                             return test::case_name(info.param.what);
                         });

} // namespace
} // namespace tw
