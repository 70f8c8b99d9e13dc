// The names PrtSc saves its pictures under, and the picture itself.
#include "host/window/screenshot.h"
#include "pc/ega.h"
#include "tests/support/pc_reset.h"
#include "tests/support/png_reader.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace tw {
namespace {

std::string file_name(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// In the last check, index 19 is the dash between date and time, so a search from 20 can only meet
// the dash of a suffix.
TEST(HostScreenshot, NamesByTheSecondAndCountsOnWithinIt) {
    test::TempDir dir("tw-shot");
    ASSERT_FALSE(dir.path().empty());
    const std::time_t when = 1'700'000'000;
    std::string error;
    std::string first = claim_screenshot_path(dir.path(), when, error);
    ASSERT_FALSE(first.empty()) << error;
    std::smatch m;
    std::string name = file_name(first);
    ASSERT_TRUE(std::regex_match(name, m, std::regex(R"(tonewright-(\d{8}-\d{6})\.png)"))) << name;
    const std::string stamp = m[1];
    // The stamp is the local time of `when`.
    std::tm local{};
    // Worked out in the zone of the machine that runs the test, so the check holds in any time
    // zone.
    localtime_r(&when, &local);
    char expected[32];
    std::strftime(expected, sizeof expected, "%Y%m%d-%H%M%S", &local);
    EXPECT_EQ(stamp, expected);

    // A picture already there is never overwritten: the next names count on.
    { std::ofstream(first) << "earlier picture"; }
    // The plain name counts as the first, so the suffixes start at 2. The test writes no file
    // under these names, so each claim must itself keep its name from being given out again.
    const char* next[] = {"-2", "-3", "-4"};
    for (const char* suffix : next) {
        SCOPED_TRACE(suffix);
        std::string p = claim_screenshot_path(dir.path(), when, error);
        EXPECT_EQ(file_name(p), "tonewright-" + stamp + suffix + ".png");
    }
    // A later claim that emptied or replaced the first file would leave a different line here.
    std::ifstream in(first);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "earlier picture");

    // A new second starts without a suffix again.
    EXPECT_EQ(file_name(claim_screenshot_path(dir.path(), when + 1, error)).find('-', 20),
              std::string::npos);
}

TEST(HostScreenshot, SavesTheVisiblePageOrSaysWhyNot) {
    test::TempDir dir("tw-shot");
    ASSERT_FALSE(dir.path().empty());
    test::switch_on();
    // The two pages differ in direction, so saving the wrong one shows: at x = 2, y = 1 page 0
    // holds 2 and page 1 holds 1.
    for (int y = 0; y < Ega::height; ++y)
        for (int x = 0; x < Ega::width; ++x) {
            test::pc().ega.page[0][y][x] = std::uint8_t(x % 16);
            test::pc().ega.page[1][y][x] = std::uint8_t(y % 16);
        }
    test::pc().ega.visual = 1;
    std::string line = save_screenshot(test::pc().ega, dir.path(), 1'700'000'000);
    std::string prefix = "tonewright: screen saved as ";
    // rfind from position 0 can match only at the very start, so this checks the prefix; what
    // follows it is the path.
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    // Static, to keep a whole page of bytes off the stack.
    static std::uint8_t picture[Ega::height][Ega::width];
    std::string error;
    ASSERT_TRUE(read_png_page(line.substr(prefix.size()).c_str(), picture, error)) << error;
    // Compares colour numbers pixel by pixel, not RGB values.
    EXPECT_EQ(std::memcmp(picture, test::pc().ega.page[1], sizeof picture), 0);

    // A directory that is not there: the reason, and no file anywhere.
    line = save_screenshot(test::pc().ega, dir.path() + "/missing", 1'700'000'000);
    EXPECT_EQ(line.rfind("tonewright: screen not saved: ", 0), 0u) << line;
    EXPECT_NE(line.find("No such file or directory"), std::string::npos) << line;
    // The one entry is the picture saved above: the failed save neither left a file here nor made
    // the missing directory.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

} // namespace
} // namespace tw
