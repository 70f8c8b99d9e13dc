// The file operations under the patch library: the DOS directory search, the
// read-only open of ordinary files, and the save that never damages the old
// file. Against a real temporary directory as the current directory.
#include "pc/dos_files.h"
#include "pc/safe_write.h"
#include "tests/support/patch_files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tw {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::read_file;
using test::write_file;

class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        safe_write_reset();
        ASSERT_FALSE(temp_.path().empty());
        home_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        safe_write_reset();
        fs::current_path(home_);
    }

    // Everything in the directory, sorted: a temporary file left behind shows.
    std::vector<std::string> entries() const { return temp_.files(); }
    // Every name that findfirst/findnext deliver for `pattern`, in order.
    static std::vector<std::string> search(const char* pattern) {
        std::vector<std::string> names;
        ffblk rec;
        for (int r = findfirst(pattern, &rec, 0); r == 0; r = findnext(&rec))
            names.push_back(rec.ff_name);
        return names;
    }

    test::TempDir temp_{"tw-files"};
    const std::string dir_ = temp_.path();

  private:
    fs::path home_;
};

// ---- wildcard patterns

struct MatchCase {
    const char* pattern;
    const char* name;
    bool matches;
};

const MatchCase match_cases[] = {
    {"*.jno", "PIANO1.jno", true},
    {"*.jno", "piano1.JNO", true},
    {"*.jno", "a.Jno", true},
    {"*.jno", "a.b.jno", true},
    {"*.jno", "x.jnox", false},
    {"*.jno", "jno", false},
    {"*.jno", "x.jn", false},
    {"?.jno", "a.jno", true},
    {"?.jno", "ab.jno", false},
    {"?.jno", ".jno", false},
    {"a*b*c", "aXbYc", true},
    {"a*b*c", "abbbcbc", true},
    {"a*b*c", "aXbY", false},
    {"*a", "bba", true},
    {"**", "", true},
    {"", "", true},
    {"", "a", false},
    {"PIANO1.jno", "piano1.JNO", true},
    {"PIANO1.jno", "PIANO2.jno", false},
    {"[A].jno", "[a].JNO", true},    // brackets are plain characters
    {"\xc4.jno", "\xe4.jno", false}, // only the letters A to Z fold
    {"\xc4*.jno", "\xc4x.jno", true},
};

TEST(WildcardMatch, Patterns) {
    for (const auto& c : match_cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
        EXPECT_EQ(wildcard_match(c.pattern, c.name), c.matches);
    }
}

// ---- the directory search

TEST_F(FilesTest, SearchFindsOrdinaryFilesOfAnyCaseInDirectoryOrder) {
    for (const char* n : {"A.jno", "b.JNO", "c.Jno", "notes.txt", "d.jnox", ".hidden.jno"})
        write_file(n, {1});
    fs::create_directory("dir.jno");
    fs::create_symlink("A.jno", "filelink.jno");
    fs::create_symlink("dir.jno", "dirlink.jno");
    fs::create_symlink("missing.jno", "dangling.jno");
    ::mkfifo("pipe.jno", 0666);

    // The order readdir gives, of the names that qualify.
    std::vector<std::string> expected;
    for (const auto& e : fs::directory_iterator(dir_)) {
        const std::string n = e.path().filename();
        if (n == "A.jno" || n == "b.JNO" || n == "c.Jno" || n == "filelink.jno")
            expected.push_back(n);
    }
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(search("*.jno"), expected);
}

TEST_F(FilesTest, SearchWithNothingMatchingAndAfterTheEnd) {
    write_file("x.txt", {1});
    ffblk rec;
    EXPECT_EQ(findfirst("*.jno", &rec, 0), -1);
    EXPECT_EQ(findnext(&rec), -1);
    EXPECT_EQ(findfirst("nodir/*.jno", &rec, 0), -1);
    EXPECT_EQ(findfirst("x.txt/*", &rec, 0), -1); // a path through a file

    write_file("ONE.jno", {1});
    ASSERT_EQ(findfirst("*.jno", &rec, 0), 0);
    EXPECT_STREQ(rec.ff_name, "ONE.jno");
    EXPECT_EQ(findnext(&rec), -1);
    EXPECT_EQ(findnext(&rec), -1); // asking again after the end is harmless
}

TEST_F(FilesTest, SearchInAnotherDirectory) {
    fs::create_directory("sub");
    write_file("sub/Piano1.JNO", {1});
    write_file("here.jno", {1});
    EXPECT_EQ(search("sub/*.jno"), std::vector<std::string>{"Piano1.JNO"});
    EXPECT_EQ(search("sub/PIANO1.jno"), std::vector<std::string>{"Piano1.JNO"});
    EXPECT_EQ(search((dir_ + "/sub/*").c_str()), std::vector<std::string>{"Piano1.JNO"});
}

struct LongNameCase {
    const char* file;
    const char* shown;
};

const LongNameCase long_name_cases[] = {
    {"ABCDEFGH.jno", "ABCDEFGH.jno"},  // 12: as it is
    {"ABCDEFGHI.jno", "ABCDEFGHI.j~"}, // 13: cut, '~' twelfth
    {"a-very-long-patch-name.jno", "a-very-long~"},
};

TEST_F(FilesTest, NamesLongerThanTwelveAreCutWithATilde) {
    for (const auto& c : long_name_cases) {
        SCOPED_TRACE(c.file);
        write_file(c.file, {1});
        EXPECT_EQ(search("*.jno"), std::vector<std::string>{c.shown});
        fs::remove(c.file);
    }
}

// A search given up before its end must not keep its directory open: the
// listing leaves early when the program is ended during one of its waits.
TEST_F(FilesTest, AbandonedSearchesReleaseTheirDirectories) {
    write_file("a.jno", {1});
    write_file("b.jno", {1});
    // Few descriptors, so that a leak shows within the loop.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 200);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    ffblk reused;
    int searches = 0;
    for (; searches < 500; ++searches) {
        ffblk rec;
        if (findfirst("*.jno", &rec, 0) != 0 || findfirst("*.jno", &reused, 0) != 0) break;
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(searches, 500);
}

// ---- opening for reading

TEST_F(FilesTest, OpenForReadingTakesOrdinaryFilesOnly) {
    write_file("P.jno", {0xF0, 0x41});
    write_file("FILE", {1});
    fs::create_directory("D.jno");
    ::mkfifo("F.jno", 0666);
    write_file("RO.jno", {7});
    fs::permissions("RO.jno",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    std::FILE* f = fopen_rb("P.jno");
    ASSERT_NE(f, nullptr);
    unsigned char b[3] = {};
    EXPECT_EQ(std::fread(b, 1, 3, f), 2u);
    EXPECT_EQ(b[0], 0xF0);
    std::fclose(f);

    f = fopen_rb("RO.jno"); // read-only loads
    ASSERT_NE(f, nullptr);
    std::fclose(f);

    struct Refused {
        const char* name;
        int error;
    };
    const Refused refused[] = {
        {"missing.jno", ENOENT},
        {"D.jno", EISDIR},
        {"F.jno", ENXIO}, // a pipe with no writer: refused at once, not waited on
        {"FILE/X.jno", ENOTDIR},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        errno = 0;
        EXPECT_EQ(fopen_rb(r.name), nullptr);
        EXPECT_EQ(errno, r.error);
    }
}

// ---- the permission check of a save

struct ModeCase {
    unsigned mode;
    bool writable;
};

const ModeCase mode_cases[] = {
    {S_IFREG | 0444, false}, {S_IFREG | 0400, false}, {S_IFREG | 0555, false},
    {S_IFREG | 0000, false}, {S_IFREG | 0644, true},  {S_IFREG | 0200, true},
    {S_IFREG | 0020, true},  {S_IFREG | 0002, true},  {S_IFREG | 0666, true},
};

TEST(ModeAllowsWriting, WriteBits) {
    for (const auto& c : mode_cases) {
        SCOPED_TRACE(std::to_string(c.mode & 07777));
        EXPECT_EQ(mode_allows_writing(c.mode), c.writable);
    }
}

// Refused even when the tests run as root, whom the kernel lets write anything.
TEST_F(FilesTest, MayReplace) {
    write_file("RW.jno", {1});
    write_file("RO.jno", {1});
    fs::permissions("RO.jno",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_TRUE(may_replace("RW.jno"));
    EXPECT_TRUE(may_replace("NEW.jno"));
    EXPECT_FALSE(may_replace("RO.jno"));
    EXPECT_FALSE(may_replace("RW.jno/X.jno"));
}

// ---- the safe save

const Bytes old_content(100, 0x55);
const Bytes new_content = {0xF0, 0x41, 0x30, 0x00, 0x00, 1, 2, 3, 0xF7};

TEST_F(FilesTest, SaveCreatesAFileWithTheBytesAndTheUsualMode) {
    const mode_t old_mask = ::umask(022);
    const bool ok = safe_write("NEW.jno", new_content.data(), new_content.size());
    ::umask(old_mask);
    ASSERT_TRUE(ok);
    EXPECT_EQ(read_file("NEW.jno"), new_content);
    EXPECT_EQ(fs::status("NEW.jno").permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                       fs::perms::group_read |
                                                       fs::perms::others_read);
    EXPECT_EQ(entries(), std::vector<std::string>{"NEW.jno"});
}

TEST_F(FilesTest, SaveReplacesAnOldFileWholeAndKeepsItsMode) {
    write_file("OLD.jno", old_content);
    fs::permissions("OLD.jno",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(safe_write("OLD.jno", new_content.data(), new_content.size()));
    EXPECT_EQ(read_file("OLD.jno"), new_content);
    EXPECT_EQ(fs::status("OLD.jno").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(entries(), std::vector<std::string>{"OLD.jno"});
}

TEST_F(FilesTest, SaveRemovesTheTemporariesThatKilledSavesOfThatNameLeft) {
    // Process ids above the kernel's limit (4194304) belong to nobody.
    const std::string mine = ".P1.jno.tw" + std::to_string(::getpid()) + "-7";
    const std::vector<std::string> kept = {mine, ".P2.jno.tw999999999-1", ".P1.jno.tw999999999-x",
                                           ".P1.jno.twabc-1"};
    for (const auto& n : kept)
        write_file(n, old_content);
    write_file(".P1.jno.tw999999999-3", old_content); // a dead save's
    write_file(".P1.jno.tw999999998-0", old_content);
    ASSERT_TRUE(safe_write("P1.jno", new_content.data(), new_content.size()));
    std::vector<std::string> want = kept;
    want.push_back("P1.jno");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(entries(), want);
}

// A save through a symbolic link writes where the link points and keeps the
// link: a file that is there, one that is not there yet (a dangling link,
// also at the end of a chain, relative to the link's own directory); a link
// that points nowhere a file can be (a missing directory, a loop) is refused
// and stays as it was.
TEST_F(FilesTest, SaveThroughALinkWritesTheFileItPointsTo) {
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> links; // link, what it points to
        const char* saved_as;
        const char* written; // nullptr: refused
    } cases[] = {
        {"to a file that is there", {{"LINK.jno", "bank/REAL.jno"}}, "LINK.jno", "bank/REAL.jno"},
        {"to a file not there yet", {{"LINK.jno", "bank/NEW.jno"}}, "LINK.jno", "bank/NEW.jno"},
        {"relative to the link's directory",
         {{"bank/LINK.jno", "NEW.jno"}},
         "bank/LINK.jno",
         "bank/NEW.jno"},
        {"through a chain of links to a file not there",
         {{"LINK.jno", "bank/MID.jno"}, {"bank/MID.jno", "NEW.jno"}},
         "LINK.jno",
         "bank/NEW.jno"},
        {"into a directory that is not there",
         {{"LINK.jno", "nowhere/NEW.jno"}},
         "LINK.jno",
         nullptr},
        {"round in a loop",
         {{"LINK.jno", "LOOP.jno"}, {"LOOP.jno", "LINK.jno"}},
         "LINK.jno",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("bank");
        for (const auto& e : entries())
            fs::remove(e);
        fs::create_directory("bank");
        write_file("bank/REAL.jno", old_content);
        for (const auto& [link, to] : c.links)
            fs::create_symlink(to, link);
        const bool saved = safe_write(c.saved_as, new_content.data(), new_content.size());
        EXPECT_EQ(saved, c.written != nullptr);
        for (const auto& [link, to] : c.links) {
            EXPECT_TRUE(fs::is_symlink(link)) << link;
            EXPECT_EQ(fs::read_symlink(link), to) << link;
        }
        if (c.written) {
            EXPECT_EQ(read_file(c.written), new_content);
        }
        if (!c.written || std::string(c.written) != "bank/REAL.jno") {
            EXPECT_EQ(read_file("bank/REAL.jno"), old_content);
        }
        // No temporary file left anywhere.
        for (const auto& e : fs::recursive_directory_iterator("."))
            EXPECT_EQ(e.path().filename().string().find(".tw"), std::string::npos) << e.path();
    }
}

// What a save does to the replaced file's owner, group and mode: kept where
// the saver may set them (root may give a file to anyone).
TEST_F(FilesTest, SaveKeepsTheOwnerGroupAndModeOfTheReplacedFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
    const struct {
        const char* name;
        uid_t uid;
        gid_t gid;
        mode_t mode;
    } cases[] = {
        {"nobody's, group-readable", 65534, 65534, 0640},
        {"another user's, world-writable", 4321, 100, 0666},
        {"root's, owner only", 0, 0, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("OWNED.jno", old_content);
        ASSERT_EQ(::chown("OWNED.jno", c.uid, c.gid), 0);
        ASSERT_EQ(::chmod("OWNED.jno", c.mode), 0);
        fs::create_symlink("OWNED.jno", "VIA.jno");
        for (const char* path : {"OWNED.jno", "VIA.jno"}) {
            ASSERT_TRUE(safe_write(path, new_content.data(), new_content.size()));
            struct stat st {};
            ASSERT_EQ(::stat("OWNED.jno", &st), 0);
            EXPECT_EQ(st.st_uid, c.uid);
            EXPECT_EQ(st.st_gid, c.gid);
            EXPECT_EQ(st.st_mode & 07777, c.mode);
            EXPECT_EQ(read_file("OWNED.jno"), new_content);
        }
        EXPECT_TRUE(fs::is_symlink("VIA.jno"));
        fs::remove("VIA.jno");
        fs::remove("OWNED.jno");
    }
}

// A file known under more names than one cannot be replaced without parting
// them: refused, by any of its names and through a symbolic link, and every
// name keeps the old content.
TEST_F(FilesTest, SaveRefusesAFileWithOtherHardLinks) {
    fs::create_directory("bank");
    write_file("HARD.jno", old_content);
    fs::create_hard_link("HARD.jno", "bank/ALSO.jno");
    fs::create_symlink("HARD.jno", "SOFT.jno");
    for (const char* name : {"HARD.jno", "bank/ALSO.jno", "SOFT.jno"}) {
        SCOPED_TRACE(name);
        const auto before = entries();
        errno = 0;
        EXPECT_FALSE(safe_write(name, new_content.data(), new_content.size()));
        EXPECT_EQ(errno, EMLINK);
        EXPECT_EQ(entries(), before);
        EXPECT_EQ(read_file("HARD.jno"), old_content);
        EXPECT_EQ(read_file("bank/ALSO.jno"), old_content);
    }
    EXPECT_EQ(fs::hard_link_count("HARD.jno"), 2u);
}

const SaveStep failing_steps[] = {SaveStep::open, SaveStep::write, SaveStep::flush, SaveStep::close,
                                  SaveStep::rename};

TEST_F(FilesTest, AFailureAtAnyStepLeavesTheOldFileAndNoTemporaryFile) {
    for (SaveStep step : failing_steps) {
        for (bool existed : {true, false}) {
            SCOPED_TRACE("step " + std::to_string(int(step)) + (existed ? " over a file" : ""));
            if (existed) write_file("P.jno", old_content);
            const auto before = entries();
            safe_write_faults.fail_at = step;
            EXPECT_FALSE(safe_write("P.jno", new_content.data(), new_content.size()));
            EXPECT_EQ(entries(), before);
            if (existed) {
                EXPECT_EQ(read_file("P.jno"), old_content);
            }
            safe_write_reset();
            fs::remove("P.jno");
        }
    }
}

TEST_F(FilesTest, SaveRefusesWhatCannotBeReplaced) {
    write_file("RO.jno", old_content);
    fs::permissions("RO.jno", fs::perms::owner_read);
    fs::create_directory("D.jno");
    write_file("FILE", old_content);
    for (const char* name : {"RO.jno", "D.jno", "FILE/X.jno", "nodir/X.jno"}) {
        SCOPED_TRACE(name);
        const auto before = entries();
        EXPECT_FALSE(safe_write(name, new_content.data(), new_content.size()));
        EXPECT_EQ(entries(), before);
    }
    EXPECT_EQ(read_file("RO.jno"), old_content);
    EXPECT_TRUE(fs::is_directory("D.jno"));
    EXPECT_TRUE(fs::is_empty("D.jno"));
    EXPECT_EQ(read_file("FILE"), old_content);
}

} // namespace
} // namespace tw
