// Loading a patch file into the receive buffer with getinst: files of every
// length, how names are found, and the errors with their waiting key.
#include "tests/support/library_fixture.h"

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

Bytes numbered(std::size_t n) {
    Bytes b(n);
    for (std::size_t k = 0; k < n; ++k)
        b[k] = std::uint8_t(k * 7 + 3);
    return b;
}

struct SizeCase {
    const char* what;
    std::size_t size;
};

const SizeCase size_cases[] = {
    {"empty", 0},
    {"shorter than a dump", 10},
    {"one dump", 24},
    {"longer than a dump", 500},
    {"as long as the buffer", 1000},
    {"longer than the buffer: what fits", 1500},
};

TEST_F(LoadTest, FilesOfEveryLengthGoIntoTheBufferFromTheStart) {
    for (const auto& c : size_cases) {
        SCOPED_TRACE(c.what);
        std::fill(std::begin(mdata), std::end(mdata), BEFORE);
        write_file("PIANO1.jno", numbered(c.size));
        headless_host().tones.clear();

        EXPECT_EQ(load("piano1"), 1);

        const std::size_t n = std::min<std::size_t>(c.size, sizeof mdata);
        const Bytes file = numbered(c.size);
        EXPECT_TRUE(std::equal(file.begin(), file.begin() + long(n), mdata));
        EXPECT_EQ(std::count(mdata + n, std::end(mdata), BEFORE), long(sizeof mdata - n));
        EXPECT_EQ(headless_host().beeps(), 0);
        EXPECT_FALSE(key_waiting());
        EXPECT_STREQ(patchname, "PIANO1");
        // The prompt stays until the main loop redraws the screen.
        EXPECT_TRUE(text_over(0, 240, 240, "ENTER NAME:", color::light_red));
        EXPECT_TRUE(text_at(0, 330, 240, "PIANO1_", color::cyan));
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
        keyboard_reset();

        const int result = load(c.typed, [] { keyboard_push('x'); });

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
        keyboard_reset();
        std::strcpy(patchname, "OLDNAME");
        bool shown = false;

        const int result = load(c.typed, [&] {
            shown = true;
            EXPECT_TRUE(text_at(0, 250, 240, "Error Opening File - Hit Any Key", color::cyan));
            EXPECT_TRUE(region_is(0, 230, 235, 249, 248, 0)); // the prompt is gone
            EXPECT_EQ(headless_host().beeps(), 1);
            keyboard_push_extended(SCAN_F9);
        });

        EXPECT_EQ(result, 0);
        EXPECT_TRUE(shown);
        EXPECT_EQ(std::count(std::begin(mdata), std::end(mdata), BEFORE), long(sizeof mdata));
        EXPECT_EQ(keyboard.codes, (std::deque<std::uint8_t>{0, SCAN_F9}));
        EXPECT_TRUE(region_is(0, 230, 235, 525, 248, 0));
        EXPECT_STREQ(patchname, c.stored); // the prompt set it before the open
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            std::filesystem::remove_all(e.path());
    }
}

} // namespace
} // namespace tw::test
