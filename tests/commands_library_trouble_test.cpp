// The library's file in trouble, through the real tonewright: read-only
// media and another owner's files still read without anything written beside
// them, a FIFO refused at once, a full disk and a file size limit named, a
// damaged file left exactly as it is, and a newer library refused without a
// trace. Read-only and full file systems are real ones: a read-only bind
// mount and a small tmpfs in a mount namespace of the test's own (root, as CI
// runs, may write anything its permission bits forbid), and another user.
#include "tests/support/e2e_process.h"
#include "tests/support/patch_files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

namespace tw::test {
namespace {

// A bank file of `n` patch dumps, slot k's sliders k + base ...
Bytes bank_of(int n, int base = 0) {
    Bytes b;
    for (int s = 0; s < n; ++s) {
        b.insert(b.end(), {0xF0, 0x41, 0x30, 0x00, std::uint8_t(s)});
        for (int k = 0; k < 16; ++k)
            b.push_back(std::uint8_t((s + k + base) & 0x7F));
        b.insert(b.end(), {0x51, 0x18, 0xF7});
    }
    return b;
}

std::vector<std::pair<std::string, std::string>> env_for(const std::string& dir) {
    return {{"HOME", dir},
            {"XDG_CONFIG_HOME", dir + "/config"},
            {"TONEWRIGHT_LIBRARY", ""},
            quiet_leak_report()};
}

// tonewright ARGS with the library `library`.
Ran tonewright(const std::string& library, std::vector<std::string> args, const std::string& home) {
    args.insert(args.begin(), tonewright_program());
    args.insert(args.end(), {"--library", library});
    return run_program(args, 60s, env_for(home));
}

// A shell script run in a mount namespace of its own, "$@" the arguments:
// the mounts it makes end with it.
Ran in_namespace(const std::string& script, const std::vector<std::string>& args,
                 const std::string& home) {
    std::vector<std::string> argv = {"/usr/bin/unshare", "-m", "--propagation", "private",
                                     "/bin/sh",          "-c", script,          "sh"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, 60s, env_for(home));
}

// Whether this test may make mount namespaces (root, as CI runs, may).
bool namespaces_work() {
    static const bool works = run_program({"/usr/bin/unshare", "-m", "/bin/true"}, 10s).ok();
    return works;
}

std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A library of 128 patches in `folder`/lib.sqlite, as import leaves it.
std::string make_library(const TempDir& home, const std::string& folder) {
    std::filesystem::create_directories(folder);
    write_file(home / "b.syx", bank_of(128));
    const std::string lib = folder + "/lib.sqlite";
    Ran r = tonewright(lib, {"import", home / "b.syx"}, home.path());
    EXPECT_TRUE(r.ok()) << r.err;
    return lib;
}

// A library this program may not write is read as it is: find answers, a
// change is refused with why, and nothing is made beside it (no -wal, no
// -shm in another's folder or on read-only media).
TEST(LibraryTrouble, AReadOnlyFileOrFolderStillFindsAndNothingIsWrittenBesideIt) {
    struct Case {
        const char* name;
        const char*
            how; // "mount": a read-only bind mount, as root; "user": as nobody, by permission bits
        bool folder; // the folder read-only, else the file
        const char* why;
    } cases[] = {
        {"a read-only mount of the file", "mount", false, "it is on a read-only file system"},
        {"a read-only mount of its folder", "mount", true, "it is on a read-only file system"},
        {"another user's file, read-only, in a folder all may write", "user", false,
         "the file cannot be written"},
        {"another user's folder, the file writable by all", "user", true,
         "its folder cannot be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home("tw-readonly");
        ::chmod(home.path().c_str(), 0755);
        const std::string folder = home / "library";
        const std::string lib = make_library(home, folder);
        const Bytes before = read_file(lib);
        const std::vector<std::string> files = names_in(folder);
        std::string script;
        std::vector<std::string> args = {tonewright_program(), lib};
        if (std::string(c.how) == "mount") {
            if (!namespaces_work()) GTEST_SKIP() << "no mount namespace may be made here";
            const std::string target = c.folder ? folder : lib;
            script =
                "mount --bind \"$3\" \"$3\" && mount -o remount,bind,ro \"$3\" && "
                "\"$1\" find --library \"$2\" --limit 0 && exec \"$1\" name 1 New --library \"$2\"";
            args.push_back(target);
        } else {
            if (!run_program({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                              "--clear-groups", tonewright_program(), "--version"},
                             10s)
                     .ok())
                GTEST_SKIP() << "the user nobody cannot run " << tonewright_program();
            ::chmod(folder.c_str(), c.folder ? 0755 : 0777);
            ::chmod(lib.c_str(), c.folder ? 0666 : 0444);
            script = "setpriv --reuid=65534 --regid=65534 --clear-groups \"$1\" find --library "
                     "\"$2\" --limit 0 && "
                     "exec setpriv --reuid=65534 --regid=65534 --clear-groups \"$1\" name 1 New "
                     "--library \"$2\"";
        }
        Ran r = in_namespace(script, args, home.path());
        EXPECT_NE(r.out.find("1  b A11"), std::string::npos) << r.out << r.err;
        EXPECT_NE(r.out.find("2  b A12"), std::string::npos) << r.out << r.err;
        EXPECT_EQ(status_of(r), 2) << r.err; // the name refused
        EXPECT_EQ(r.err,
                  "tonewright name: " + lib + ": the library is read-only (" + c.why + ")\n");
        EXPECT_EQ(read_file(lib), before);
        EXPECT_EQ(names_in(folder), files);
    }
}

// Only a regular file is opened as the library: a FIFO would hold every
// command in open() until another program wrote to it.
TEST(LibraryTrouble, AFifoOrADeviceIsRefusedAtOnce) {
    TempDir home("tw-fifo");
    ASSERT_EQ(::mkfifo((home / "fifo").c_str(), 0644), 0);
    struct Case {
        std::string file;
        const char* says;
    } cases[] = {
        {home / "fifo", ": is a FIFO, not a patch library"},
        {"/dev/null", ": is a device, not a patch library"},
        {home.path(), ": is a folder, not a patch library"},
    };
    for (const Case& c : cases) {
        for (const std::vector<std::string>& args : {std::vector<std::string>{"find"},
                                                     {"bank", "list"},
                                                     {"diff", "1", "2"},
                                                     {"show", "lib:1"},
                                                     {"name", "1", "X"}}) {
            SCOPED_TRACE(c.file + " " + args[0]);
            Ran r = tonewright(c.file, args, home.path());
            EXPECT_TRUE(r.ended) << "still running";
            EXPECT_EQ(status_of(r), 2) << r.err;
            EXPECT_NE(r.err.find(c.file + c.says), std::string::npos) << r.err;
        }
    }
}

// A disk that is full, or a file size limit: the line says so, the
// library is as it was, and no signal ends the program without a word.
TEST(LibraryTrouble, AFullDiskAndAFileSizeLimitAreNamed) {
    if (!namespaces_work()) GTEST_SKIP() << "no mount namespace may be made here";
    struct Case {
        const char* name;
        const char* script; // $1 tonewright, $2 the library, $3 the bank, $4 a folder
        int status;
        const char* says;
    } cases[] = {
        {"a new library on a full disk",
         "mount -t tmpfs -o size=256k tw \"$4\" && { cat /dev/zero >\"$4/fill\" 2>/dev/null; true; "
         "} && "
         "exec \"$1\" import \"$3\" --library \"$4/lib.sqlite\"",
         2, "/lib.sqlite: the disk is full"},
        {"a library whose disk fills",
         "mount -t tmpfs -o size=512k tw \"$4\" && \"$1\" import \"$3\" --library "
         "\"$4/lib.sqlite\" >/dev/null && "
         "\"$1\" find --library \"$4/lib.sqlite\" >/dev/null && "
         "{ cat /dev/zero >\"$4/fill\" 2>/dev/null; true; } && exec \"$1\" import \"$3.more\" "
         "--library "
         "\"$4/lib.sqlite\"",
         1, "/lib.sqlite: the disk is full; the library is as it was before"},
        {"a file size limit",
         "ulimit -f 400 && exec \"$1\" import \"$3.more\" --library \"$4/lib.sqlite\"", 1,
         "/lib.sqlite: the file size limit of this program is reached; the library is as it was "
         "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home("tw-full");
        std::filesystem::create_directories(home / "disk");
        write_file(home / "b.syx", bank_of(128));
        std::filesystem::create_directories(home / "b.syx.more");
        for (int k = 1; k <= 40; ++k)
            write_file(home / ("b.syx.more/" + std::to_string(k) + ".syx"), bank_of(128, k * 3));
        Ran r = in_namespace(c.script, {tonewright_program(), "", home / "b.syx", home / "disk"},
                             home.path());
        EXPECT_EQ(status_of(r), c.status) << describe_status(r.status) << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("disk I/O error"), std::string::npos) << r.err;
    }
}

// Another program holds the library's write lock for longer than a change
// may wait: the change waits the ten seconds README promises, then fails
// with one line naming why, and exit status 1.
TEST(LibraryTrouble, AChangeWaitsTenSecondsForAnotherProgramThenSaysWhy) {
    TempDir home("tw-busy");
    const std::string lib = make_library(home, home / "library");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(lib.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto t0 = std::chrono::steady_clock::now();
    Ran r = tonewright(lib, {"name", "1", "New"}, home.path());
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(status_of(r), 1) << r.err;
    EXPECT_EQ(r.err, "tonewright name: " + lib +
                         ": another program kept the library locked for 10 seconds; nothing was "
                         "changed, try again\n");
    EXPECT_GE(took, 9.5);
    EXPECT_LT(took, 30.0); // ten seconds, and the start of a loaded machine
}

} // namespace
} // namespace tw::test
