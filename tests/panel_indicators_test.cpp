// The send-channel number and the receive-mode line: what each call shows,
// what it erases, and the drawing state the full redraw relies on.
#include "tests/support/display_fixture.h"
#include "tests/support/pc_reset.h"

namespace tw::test {
namespace {

constexpr int red = 4, grey = 7, light_green = 10, light_red = 12, white = 15;

const char* const on_message = "HIT JUNO PATCH BUTTON TO BEGIN TRANSMISSION";
const char* const off_message = "RECEIVE MODE OFF. F5 TO RECEIVE PATCHES";

// Fills page 0 with grey, so that an erase shows exactly where it went.
void grey_page() {
    setfillstyle(1, grey);
    bar(0, 0, 639, 349);
}

// The area (l, t)-(r, b) holds `text` at (x, y) in `color` on black, black
// everywhere else, and the grey outside it is untouched.
::testing::AssertionResult erased_and_shows(int l, int t, int r, int b, int x, int y,
                                            const char* text, int color) {
    if (auto res = text_at(0, x, y, text, color); !res) return res;
    const int ink = count_color(0, l, t, r, b, color);
    const int black = count_color(0, l, t, r, b, 0);
    if (ink != glyph_pixels(text) || ink + black != (r - l + 1) * (b - t + 1))
        return ::testing::AssertionFailure() << "the area holds more than \"" << text << "\":\n"
                                             << ascii_region(0, l, t, r, b);
    const int grey_left = count_color(0, 0, 0, 639, 349, grey);
    if (grey_left != 640 * 350 - (r - l + 1) * (b - t + 1))
        return ::testing::AssertionFailure()
               << "the erase reached outside (" << l << ", " << t << ")-(" << r << ", " << b << ")";
    return ::testing::AssertionSuccess();
}

using IndicatorsTest = ScreenTest;

TEST_F(IndicatorsTest, ChannelStepsStopAtBothEndsAndRedrawLeavesNoTrace) {
    const struct {
        int before, pm, after;
        const char* text;
    } cases[] = {
        {1, 1, 2, "2"},    {15, 1, 16, "16"}, {16, 1, 16, "16"}, // F4, stopping at 16
        {2, 0, 1, "1"},    {1, 0, 1, "1"},    {10, 0, 9, "9"},   // F3, stopping at 1
        {16, 0, 15, "15"}, {9, 1, 10, "10"},                     //
        {10, 3, 10, "10"}, {1, 3, 1, "1"},    {7, 2, 7, "7"},    // redraw only
        {7, -1, 7, "7"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(testing::Message() << t.before << " with " << t.pm);
        grey_page();
        channel = static_cast<std::int8_t>(t.before);
        chchannel(3); // the number as it stood
        chchannel(t.pm);
        EXPECT_EQ(channel, t.after);
        EXPECT_TRUE(erased_and_shows(560, 0, 600, 10, 560, 0, t.text, white));
        EXPECT_EQ(test::pc().ega.color, light_red); // the redraw's menu follows in this colour
        EXPECT_EQ(test::pc().ega.fill_color, 0);
    }
}

TEST_F(IndicatorsTest, ReceiveModeTogglesAndTheRedrawFormTurnsItOn) {
    const struct {
        const char* name;
        int before, chk, after;
        const char* text;
        int color;
    } cases[] = {
        {"F5 turns it off", 1, 0, 0, off_message, red},
        {"F5 turns it on again", 0, 0, 1, on_message, light_green},
        {"the redraw keeps it on", 1, 1, 1, on_message, light_green},
        {"the redraw turns it on from off", 0, 1, 1, on_message, light_green},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        grey_page();
        rm = t.before;
        mode(t.chk);
        EXPECT_EQ(rm, t.after);
        EXPECT_TRUE(erased_and_shows(250, 215, 600, 228, 250, 220, t.text, t.color));
        EXPECT_EQ(test::pc().ega.color, t.color);
        EXPECT_EQ(test::pc().ega.fill_color, 0); // the name field's bar is drawn with it
    }
}

TEST_F(IndicatorsTest, ReceiveModeToggledTwiceIsAsBefore) {
    first_screen();
    const auto before = snapshot(0);
    mode(0);
    EXPECT_EQ(rm, 0);
    EXPECT_TRUE(text_at(0, 250, 220, off_message, red));
    // The shorter off message leaves nothing of the on message's tail.
    EXPECT_TRUE(region_is(0, 250 + 8 * 39, 215, 600, 228, 0));
    mode(0);
    EXPECT_EQ(rm, 1);
    EXPECT_TRUE(unchanged(before, 0));
}

TEST_F(IndicatorsTest, ChannelTenToNineOnThePatchScreen) {
    channel = 10;
    first_screen();
    ASSERT_TRUE(text_at(0, 560, 0, "10", white));
    chchannel(0);
    EXPECT_TRUE(text_at(0, 560, 0, "9", white));
    EXPECT_TRUE(region_is(0, 568, 0, 600, 10, 0));
    // The caption before it stays whole.
    EXPECT_TRUE(text_at(0, 400, 0, "MIDI Send Channel = ", light_red));
}

} // namespace
} // namespace tw::test
