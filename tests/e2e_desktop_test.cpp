// The window on a desktop with a real window manager (openbox, which puts a
// title bar and borders around it): the window and its frame fit the screen
// whole, so no row of the picture is below the screen's edge, at the whole
// factors the room leaves (a picture as wide as the screen is whole on it,
// its frame's sides beyond the edges); the window can be made no smaller than the page
// at 1 x 1. Without a window manager the whole screen is room.
#include "tests/support/e2e_journey.h"
#include "tests/support/e2e_process.h"
#include "tests/support/e2e_x11.h"

#include <string>
#include <vector>

namespace tw::test {
namespace {

struct Desktop {
    const char* name;
    bool wm;            // under openbox; else no window manager at all
    const char* screen; // Xvfb's screen
    std::vector<std::string> args;
    int width, height; // the window's inside
    int min_width, min_height;
    const char* said; // on standard error ("" for nothing)
};

void PrintTo(const Desktop& d, std::ostream* os) {
    *os << d.name;
}

class UnderAWindowManager : public WindowTest, public ::testing::WithParamInterface<Desktop> {};

TEST_P(UnderAWindowManager, TheWindowAndItsFrameFitTheScreen) {
    const Desktop& c = GetParam();
    if (program_path("openbox").empty()) GTEST_SKIP() << "openbox is not installed";
    PrivateDisplay display;
    std::string error;
    ASSERT_TRUE(display.start(error, c.screen)) << error;
    WindowManager wm;
    if (c.wm) {
        ASSERT_TRUE(wm.start(display.name(), error)) << error;
    }
    TempDir dir("tw-desktop");
    WindowEditor editor;
    std::vector<std::string> args = {"--midi", "sim", "--printer", "none"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_TRUE(
        editor.start(display.name(), dir.path(), args, {{"XDG_RUNTIME_DIR", dir.path()}}, error))
        << error;
    // Placed and sized once the window manager has framed it and the program
    // has fitted it: the same geometry twice in a row.
    WindowFrame f, last;
    bool settled = poll_until(
        [&] {
            last = f;
            if (!window_frame(display.name(), editor.window(), f, error)) return false;
            return (f.top > 0 || !c.wm) && f.x == last.x && f.y == last.y &&
                   f.width == last.width && f.height == last.height;
        },
        30s, 200ms); // a window manager on a loaded machine frames a window late
    ASSERT_TRUE(settled) << error << " (frame top " << f.top << ")"
                         << (c.wm ? "; " + wm.state() : std::string());
    EXPECT_EQ(f.width, c.width);
    EXPECT_EQ(f.height, c.height);
    if (f.width < f.screen_width) {
        EXPECT_GE(f.x - f.left, 0) << "the frame begins left of the screen";
        EXPECT_LE(f.x + f.width + f.right, f.screen_width) << "the frame ends right of the screen";
    } else { // as wide as the screen: the picture whole on it, the frame's sides beyond
        EXPECT_EQ(f.x, 0) << "the picture begins off the screen";
    }
    EXPECT_GE(f.y - f.top, 0) << "the title bar is above the screen";
    EXPECT_LE(f.y + f.height + f.bottom, f.screen_height)
        << "rows below the screen: the window is at y " << f.y << ", " << f.height << " high";
    EXPECT_EQ(f.min_width, c.min_width);
    EXPECT_EQ(f.min_height, c.min_height);
    EXPECT_EQ(without_alsa_noise(editor.errors()), c.said);
    ASSERT_TRUE(editor.keys({"space", "F1"}));
    std::optional<int> status = editor.child().wait_exit(10s);
    ASSERT_TRUE(status.has_value()) << "F1 did not end the editor";
}

const Desktop desktops[] = {
    // 1920 x 1080 less openbox's title bar: 3 rows an EGA row still fit.
    {"FullHd", true, "1920x1080x24", {}, 1280, 1050, 640, 350, ""},
    {"Qhd", true, "2560x1440x24", {}, 1920, 1400, 640, 350, ""},
    {"ExactAspectOnFullHd", true, "1920x1080x24", {"--exact-aspect"}, 1280, 960, 640, 480, ""},
    // A picture as wide as the screen: its frame's borders are beyond the
    // edges, the picture whole on the screen.
    {"ScaleTwoAsWideAsTheScreen", true, "1280x1024x24", {"--scale", "2"}, 1280, 960, 640, 350, ""},
    {"TwoByTwoAsWideAsTheScreen", true, "1280x1024x24", {}, 1280, 700, 640, 350, ""},
    // Taller than the screen less the title bar: made smaller, and said.
    {"ScaleTooLargeForTheScreen",
     true,
     "1280x1024x24",
     {"--scale", "3"},
     1280,
     960,
     640,
     350,
     "tonewright: --scale 3 is larger than the screen (1280 x 1024): using --scale 2\n"},
    // No window manager, no frame: all of the screen is room.
    {"FullHdWithoutAWindowManager", false, "1920x1080x24", {}, 1280, 1050, 640, 350, ""},
    {"ScaleTwoWithoutAWindowManager",
     false,
     "1280x1024x24",
     {"--scale", "2"},
     1280,
     960,
     640,
     350,
     ""},
};

INSTANTIATE_TEST_SUITE_P(Desktop, UnderAWindowManager, ::testing::ValuesIn(desktops),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tw::test
