// Graphics start-up and the intro screen, and the way out when graphics
// cannot start.
#include "mainloop/mainloop.h"
#include "tests/support/display_fixture.h"
#include "tests/support/pc_reset.h"

#include <string>

namespace tw::test {
namespace {

constexpr int light_green = 10, light_red = 12, white = 15;

// Counts every access to the MPU-401's ports.
struct PortSpy : PortDevice {
    int reads = 0, writes = 0;
    std::uint8_t in(int) override {
        ++reads;
        return 0xFF;
    }
    void out(int, std::uint8_t) override { ++writes; }
};

class SetupTest : public ::testing::Test {
  protected:
    void SetUp() override { tw::test::reset_pc(); }
};

void expect_intro_on_page_1() {
    EXPECT_TRUE(text_at(1, 168, 70, "TONEWRIGHT 1.0", light_green));
    EXPECT_TRUE(text_at(1, 170, 90, "Patch editor and librarian for the Juno-106", light_red));
    EXPECT_TRUE(text_at(1, 180, 300, "HIT ANY KEY TO CONTINUE", white));
    const int ink = glyph_pixels("TONEWRIGHT 1.0") +
                    glyph_pixels("Patch editor and librarian for the Juno-106") +
                    glyph_pixels("HIT ANY KEY TO CONTINUE");
    EXPECT_EQ(count_color(1, 0, 0, 639, 349, 0), 640 * 350 - ink); // nothing else on it
}

TEST_F(SetupTest, IntroWaitsForAKeyAndLeavesItWaiting) {
    headless_host().at(3'000'000, [] { test::pc().keyboard.push_extended(SCAN_F1); });
    setup();
    EXPECT_EQ(headless_host().now_us(), 3'000'000); // it waited for the key
    expect_intro_on_page_1();
    EXPECT_EQ(test::pc().ega.visual, 1);
    EXPECT_EQ(test::pc().ega.active, 0);
    EXPECT_TRUE(region_is(0, 0, 0, 639, 349, 0));
    EXPECT_EQ(test::pc().ega.color, white);
    // The key is the main loop's first command.
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), SCAN_F1);
}

TEST_F(SetupTest, KeyPressedBeforeTheIntroStillShowsIt) {
    test::pc().keyboard.push('x');
    setup();
    expect_intro_on_page_1();
    EXPECT_EQ(test::pc().ega.visual, 1);
    EXPECT_EQ(headless_host().now_us(), 0);
    ASSERT_TRUE(test::pc().keyboard.waiting());
    EXPECT_EQ(getch(), 'x');
}

TEST_F(SetupTest, GraphicsFailureSaysSoAndEndsWithAFailureStatus) {
    PortSpy spy;
    test::pc().ports.attach(0x330, &spy);
    test::pc().ports.attach(0x331, &spy);
    headless_host().fail_graphics = true;
    test::pc().keyboard.push('x');

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = editor_main();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "");
    // One line: the PC's message first, then the host's reason.
    EXPECT_EQ(err, "Error initializing graphics: no display (headless test)\n");
    // Nothing else ran: no intro, no MIDI interface, the key unread.
    EXPECT_EQ(spy.reads + spy.writes, 0);
    EXPECT_EQ(count_color(1, 0, 0, 639, 349, 0), 640 * 350);
    EXPECT_TRUE(test::pc().keyboard.waiting());
    test::pc().ports.attach(0x330, nullptr);
    test::pc().ports.attach(0x331, nullptr);
}

} // namespace
} // namespace tw::test
