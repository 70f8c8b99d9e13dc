// Loading a patch file into the receive buffer with getinst: files of every
// length, how names are found, and the errors with their waiting key.
#include "tests/support/library_fixture.h"
#include "tests/support/pc_reset.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace tw::test {
namespace {

constexpr Key ENTER{13};
constexpr std::uint8_t BEFORE = 0xAA; // what mdata held before the load

class LoadTest : public LibraryTest {
  protected:
    void SetUp() override {
        LibraryTest::SetUp();
        std::fill(std::begin(mdata), std::end(mdata), BEFORE);
    }

    // getinst with `name` typed; `check` runs when the program waits after the Enter.
    static int load(const char* name, std::function<void()> check = nullptr) {
        Script s;
        s.type(name).key(ENTER);
        if (check) s.then(std::move(check));
        return getinst();
    }
};

// A file of `n` bytes counting up from 3 in steps of 7 (no System Exclusive
// message), with `patch` written in at `at`.
Bytes file_with(std::size_t n, std::size_t at = 0, const Bytes& patch = {}) {
    Bytes b(n);
    for (std::size_t k = 0; k < n; ++k)
        b[k] = std::uint8_t((k * 7 + 3) & 0x7F);
    std::copy(patch.begin(), patch.end(), b.begin() + long(at));
    return b;
}

const Bytes own = patch_file(9, 0x11, 0x05);

Bytes changed(Bytes b, std::size_t at, std::uint8_t v) {
    b[at] = v;
    return b;
}

struct FileCase {
    const char* what;
    Bytes file;
    bool loads; // else refused: the file holds no whole patch where it must
};

const FileCase file_cases[] = {
    {"one patch", own, true},
    {"a patch and more: the first", file_with(500, 0, own), true},
    {"as long as the buffer", file_with(1000, 0, own), true},
    {"longer than the buffer", file_with(1500, 0, own), true},
    {"a patch after other bytes", file_with(300, 100, own), true},
    {"a patch ending at byte 1000", file_with(1500, 976, own), true},
    {"a patch ending after byte 1000", file_with(1500, 977, own), false},
    {"empty", {}, false},
    {"shorter than a dump", file_with(10, 0, Bytes(own.begin(), own.begin() + 10)), false},
    {"no System Exclusive message", file_with(500), false},
    {"a patch without its F7", file_with(23, 0, Bytes(own.begin(), own.begin() + 23)), false},
    {"a patch with a status byte inside", file_with(24, 0, changed(own, 12, 0x90)), false},
    {"a patch of type 0x32", file_with(24, 0, changed(own, 2, 0x32)), false},
};

TEST_F(LoadTest, OnlyAFileWithAWholePatchLoadsAndOnlyThePatchGoesIntoTheBuffer) {
    for (const auto& c : file_cases) {
        SCOPED_TRACE(c.what);
        std::fill(std::begin(mdata), std::end(mdata), BEFORE);
        std::strcpy(patchname, "OLDNAME");
        write_file("PIANO1.jno", c.file);
        headless_host().tones.clear();
        test::pc().keyboard.clear();
        bool error_shown = false;

        // Only a refused file makes the program wait after the Enter.
        std::function<void()> at_error = [&] {
            error_shown = text_at(0, 250, 240, "Error Opening File - Hit Any Key", color::cyan);
            test::pc().keyboard.push('x');
        };
        const int result = load("piano1", c.loads ? nullptr : at_error);

        EXPECT_EQ(result, c.loads ? 1 : 0);
        EXPECT_EQ(error_shown, !c.loads);
        const long kept = c.loads ? long(sizeof mdata - own.size()) : long(sizeof mdata);
        if (c.loads) {
            EXPECT_TRUE(std::equal(own.begin(), own.end(), mdata));
            EXPECT_EQ(headless_host().beeps(), 0);
            EXPECT_STREQ(patchname, "PIANO1");
            // The prompt stays until the main loop redraws the screen.
            EXPECT_TRUE(text_over(0, 240, 240, "ENTER NAME:", color::light_red));
            EXPECT_TRUE(text_at(0, 330, 240, "PIANO1_", color::cyan));
        } else {
            EXPECT_EQ(headless_host().beeps(), 1);
            EXPECT_STREQ(patchname, "OLDNAME"); // nothing was loaded under the typed name
            EXPECT_TRUE(region_is(0, 230, 235, 525, 248, 0));
            EXPECT_EQ(test::pc().keyboard.codes, std::deque<std::uint8_t>{'x'}); // the next command
        }
        EXPECT_EQ(std::count(mdata + (c.loads ? own.size() : 0), std::end(mdata), BEFORE), kept);
    }
}

struct NameCase {
    const char* what;
    std::vector<std::pair<const char*, std::uint8_t>> files; // name, marker in byte 5
    const char* typed;
    int loaded; // the marker of the file loaded, 0: none opens
};

const NameCase name_cases[] = {
    {"small letters open the file of capitals", {{"PIANO1.jno", 1}}, "piano1", 1},
    {"a name written otherwise", {{"Piano1.JNO", 2}}, "piano1", 2},
    {"all small letters", {{"piano1.jno", 3}}, "PIANO1", 3},
    {"the name as typed comes first", {{"piano1.jno", 2}, {"PIANO1.jno", 1}}, "piano1", 1},
    {"in another directory", {{"SUB/P1.Jno", 4}}, "sub/p1", 4},
    {"the directory part is taken as typed", {{"sub/P1.jno", 5}}, "sub/p1", 0},
    {"a wildcard is not looked up", {{"PIANO1.jno", 1}}, "piano?", 0},
    {"nor an extension other than .jno", {{"PIANO1.syx", 1}}, "piano1", 0},
};

TEST_F(LoadTest, HowNamesAreFound) {
    for (const auto& c : name_cases) {
        SCOPED_TRACE(c.what);
        std::fill(std::begin(mdata), std::end(mdata), BEFORE);
        for (const auto& [name, marker] : c.files) {
            const std::filesystem::path p(name);
            if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
            Bytes b = patch_file(0, 0, 0);
            b[5] = marker;
            write_file(name, b);
        }
        headless_host().reset();
        test::pc().keyboard.clear();

        const int result = load(c.typed, [] { test::pc().keyboard.push('x'); });

        EXPECT_EQ(result, c.loaded ? 1 : 0);
        EXPECT_EQ(mdata[5], c.loaded ? c.loaded : BEFORE);
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            std::filesystem::remove_all(e.path());
    }
}

// Read only: the file is never written, so a write-protected one loads.
TEST_F(LoadTest, AReadOnlyFileLoads) {
    write_file("PIANO1.jno", patch_file(9, 1, 2));
    ::chmod("PIANO1.jno", 0444);
    EXPECT_EQ(load("piano1"), 1);
    EXPECT_TRUE(std::equal(mdata, mdata + 24, patch_file(9, 1, 2).begin()));
}

struct ErrorCase {
    const char* what;
    void (*make)();
    const char* typed;
    const char* stored; // patchname afterwards
};

const ErrorCase error_cases[] = {
    {"a missing file", [] {}, "nofile", "NOFILE"},
    {"a directory of that name", [] { std::filesystem::create_directory("PIANO1.jno"); }, "piano1",
     "PIANO1"},
    {"a path through a file", [] { std::ofstream("FILE") << "x"; }, "file/x", "FILE/X"},
    {"a pipe, which must not wait for a writer", [] { ::mkfifo("PIPE.jno", 0666); }, "pipe",
     "PIPE"},
    {"a wildcard", [] { std::ofstream("PIANO1.jno") << "x"; }, "pi*", "PI*"},
};

TEST_F(LoadTest, AFileThatCannotBeOpenedIsReportedAndTheKeyLeftWaiting) {
    for (const auto& c : error_cases) {
        SCOPED_TRACE(c.what);
        c.make();
        headless_host().tones.clear();
        test::pc().keyboard.clear();
        std::strcpy(patchname, "OLDNAME");
        bool shown = false;

        const int result = load(c.typed, [&] {
            shown = true;
            EXPECT_TRUE(text_at(0, 250, 240, "Error Opening File - Hit Any Key", color::cyan));
            EXPECT_TRUE(region_is(0, 230, 235, 249, 248, 0)); // the prompt is gone
            EXPECT_EQ(headless_host().beeps(), 1);
            test::pc().keyboard.push_extended(SCAN_F9);
        });

        EXPECT_EQ(result, 0);
        EXPECT_TRUE(shown);
        EXPECT_EQ(std::count(std::begin(mdata), std::end(mdata), BEFORE), long(sizeof mdata));
        EXPECT_EQ(test::pc().keyboard.codes, (std::deque<std::uint8_t>{0, SCAN_F9}));
        EXPECT_TRUE(region_is(0, 230, 235, 525, 248, 0));
        EXPECT_STREQ(patchname, c.stored); // the prompt set it before the open
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            std::filesystem::remove_all(e.path());
    }
}

} // namespace
} // namespace tw::test
