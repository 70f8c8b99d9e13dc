// The patch library on a network file system, in the test kernel: its
// writable 9p share (tools/kernel/run.sh) refuses the shared mapping that
// SQLite's WAL keeps its index in, as network file systems do. The library
// keeps a rollback journal there, says so once, and every command works.
#include "tests/support/e2e_process.h"
#include "tests/support/library_checks.h"
#include "tests/support/patch_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tw::test {
namespace {

// A writable 9p mount of this kernel, "" when there is none.
std::string writable_9p_mount() {
    std::ifstream mounts("/proc/mounts");
    for (std::string line; std::getline(mounts, line);) {
        std::istringstream in(line);
        std::string source, point, type, options;
        in >> source >> point >> type >> options;
        if (type == "9p" && ("," + options + ",").find(",rw,") != std::string::npos) return point;
    }
    return "";
}

Bytes bank_of(int n) {
    Bytes b;
    for (int s = 0; s < n; ++s) {
        b.insert(b.end(), {0xF0, 0x41, 0x30, 0x00, std::uint8_t(s)});
        for (int k = 0; k < 16; ++k)
            b.push_back(std::uint8_t((s * 3 + k) & 0x7F));
        b.insert(b.end(), {0x51, 0x18, 0xF7});
    }
    return b;
}

class InKernelLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("TW_IN_KERNEL"))
            GTEST_SKIP()
                << "runs in a kernel of its own, with a writable 9p share (tools/kernel/run.sh)";
        share_ = writable_9p_mount();
        if (share_.empty()) GTEST_SKIP() << "no writable 9p share in this kernel";
        std::string tmpl = share_ + "/tw-library-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl.data())) << tmpl;
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    Ran tonewright(std::vector<std::string> args) const {
        args.insert(args.begin(), tonewright_program());
        args.insert(args.end(), {"--library", dir_ + "/lib.sqlite"});
        return run_program(args, 120s,
                           {{"HOME", dir_}, {"XDG_CONFIG_HOME", dir_}, quiet_leak_report()});
    }
    std::string share_, dir_;
};

TEST_F(InKernelLibrary, OnA9pShareTheLibraryKeepsARollbackJournalAndWorks) {
    write_file(dir_ + "/b.syx", bank_of(128));
    const std::string library = dir_ + "/lib.sqlite";
    const std::string notice = library + ": a rollback journal, not a WAL (9p): a change waits "
                                         "until no other program reads the library\n";

    Ran r = tonewright({"import", dir_ + "/b.syx"});
    EXPECT_EQ(status_of(r), 0) << r.err;
    EXPECT_EQ(r.out, "1 file read, 128 patches found, 128 new, 0 already in the library\n");
    EXPECT_EQ(r.err, "tonewright import: " + notice);

    r = tonewright({"name", "1", "Over 9p"});
    EXPECT_EQ(status_of(r), 0) << r.err;
    EXPECT_EQ(r.err, "tonewright name: " + notice);

    // Read without a word: a rollback journal is how such a file is read anyway.
    r = tonewright({"find", "over"});
    EXPECT_EQ(status_of(r), 0) << r.err;
    EXPECT_NE(r.out.find("1  Over 9p"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");

    r = tonewright({"bank", "list"});
    EXPECT_EQ(status_of(r), 0) << r.err;
    EXPECT_NE(r.out.find("b"), std::string::npos) << r.out;

    // The file is whole, in a rollback journal, with nothing left beside it.
    EXPECT_EQ(integrity_check(library), "ok");
    EXPECT_EQ(pragma_value(library, "PRAGMA journal_mode"), "delete");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"b.syx", "lib.sqlite"}));
}

// A library made in WAL mode on a local disk and then put on the share: read
// as it is (its index cannot be mapped there), and changed after its journal
// is made a rollback journal, its patches kept.
TEST_F(InKernelLibrary, AWalLibraryBroughtOntoA9pShareIsReadAndTakenIntoARollbackJournal) {
    const std::string local =
        std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/tw-wal.sqlite";
    write_file(dir_ + "/b.syx", bank_of(128));
    std::filesystem::remove(local);
    Ran made = run_program({tonewright_program(), "import", dir_ + "/b.syx", "--library", local},
                           120s, {{"HOME", dir_}, {"XDG_CONFIG_HOME", dir_}, quiet_leak_report()});
    ASSERT_EQ(status_of(made), 0) << made.err;
    std::filesystem::copy_file(local, dir_ + "/lib.sqlite");
    std::filesystem::remove(local);
    const std::string library = dir_ + "/lib.sqlite";

    Ran r = tonewright({"find", "--limit", "0"});
    EXPECT_EQ(status_of(r), 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 128) << r.out;
    EXPECT_EQ(r.err, "tonewright find: " + library + ": read as it is, without locks (9p)\n");

    r = tonewright({"favourite", "5"});
    EXPECT_EQ(status_of(r), 0) << r.err;
    EXPECT_EQ(
        r.err.rfind("tonewright favourite: " + library + ": a rollback journal, not a WAL (9p)", 0),
        0u)
        << r.err;
    r = tonewright({"find", "--favourites"});
    EXPECT_EQ(status_of(r), 0) << r.err;
    EXPECT_NE(r.out.find("5  b A15"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
}

} // namespace
} // namespace tw::test
