// The live-change column: the cells a parameter change redraws, and nothing else.
#include "tests/support/display_fixture.h"
#include "tests/support/pc_reset.h"

#include <utility>
#include <vector>

namespace tw::test {
namespace {

// Checks what changepatch draws on page 0 after fields of the record in data have changed. Tests
// write the fields, call changepatch with a parameter number and read the page back: cell_shows
// judges one cell by its pixels, and envelope_shows_record compares the lower part of the screen
// with a fresh adsr drawing on page 1. Where a snapshot is taken before the call, drawing outside
// the expected boxes shows up as well.
constexpr int light_green = 10, cyan = 3;

struct Cell {
    int y;
    int x;
    const char* text;
};

// The cell of row y is the bar (141, y - 1)-(190, y + 8): light green, with
// `text` in black at x and no other black pixel.
::testing::AssertionResult cell_shows(const Cell& cell) {
    if (auto res = text_at(0, cell.x, cell.y, cell.text, 0, light_green); !res) return res;
    // The counts take in the whole cell. Black equal to the glyphs' own pixels rules out remains
    // of an older text, and black plus green reaching 500 (50 columns by 10 rows) rules out a
    // third colour.
    const int black = count_color(0, 141, cell.y - 1, 190, cell.y + 8, 0);
    const int green = count_color(0, 141, cell.y - 1, 190, cell.y + 8, light_green);
    if (black == glyph_pixels(cell.text) && black + green == 50 * 10)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "cell of row " << cell.y << " holds more than \"" << cell.text << "\":\n"
           << ascii_region(0, 139, cell.y - 1, 191, cell.y + 8);
}

// The envelope area (frame and anything drawn above it) equals what adsr draws
// for the record's four envelope values on a blank page.
::testing::AssertionResult envelope_shows_record() {
    // Page 0 is copied first; the expected picture is then drawn on page 1, which is cleared
    // before and after. Making page 0 active again sends later drawing back there.
    const auto shown = snapshot(0);
    setactivepage(1);
    cleardevice();
    adsr(data[12], data[13], data[14], data[15]);
    const auto want = snapshot(1);
    cleardevice();
    setactivepage(0);
    for (int y = 252; y < Ega::height; ++y)
        for (int x = 0; x < Ega::width; ++x)
            if (shown[y * Ega::width + x] != want[y * Ega::width + x])
                return ::testing::AssertionFailure()
                       << "envelope differs at (" << x << ", " << y << ")";
    return ::testing::AssertionSuccess();
}

using LiveChangeTest = ScreenTest;

TEST_F(LiveChangeTest, EachParameterRedrawsItsCellsOnly) {
    struct Case {
        const char* name;
        int patch;
        std::vector<std::pair<int, int>> set; // data index, new value
        // Listed from top to bottom, because the first and last entries set the edges of the box
        // that may change.
        std::vector<Cell> cells;
    };
    // Parameters 1 to 16 have their cell at y = 10 * patch and print data[patch]; 17 and 18 redraw
    // four cells each. The words follow whole field values: field 19 gives ON for 0x10 but OFF for
    // 0x30, so testing the bit alone would fail here.
    const Case cases[] = {
        {"LFO rate", 1, {{1, 127}}, {{10, 150, "127"}}},
        {"LFO delay back at 0", 2, {{2, 0}}, {{20, 150, "0"}}},
        {"DCO LFO", 3, {{3, 5}}, {{30, 150, "5"}}},
        {"LFO PWM", 4, {{4, 64}}, {{40, 150, "64"}}},
        {"noise level", 5, {{5, 99}}, {{50, 150, "99"}}},
        {"VCF cutoff", 6, {{6, 87}}, {{60, 150, "87"}}},
        {"resonance from a file byte", 7, {{7, 255}}, {{70, 150, "255"}}},
        {"VCF envelope", 8, {{8, 100}}, {{80, 150, "100"}}},
        {"VCF LFO", 9, {{9, 10}}, {{90, 150, "10"}}},
        {"VCF keyboard", 10, {{10, 1}}, {{100, 150, "1"}}},
        {"VCF level", 11, {{11, 120}}, {{110, 150, "120"}}},
        {"attack", 12, {{12, 127}}, {{120, 150, "127"}}},
        {"decay", 13, {{13, 64}}, {{130, 150, "64"}}},
        {"sustain", 14, {{14, 100}}, {{140, 150, "100"}}},
        {"release", 15, {{15, 30}}, {{150, 150, "30"}}},
        {"sub level", 16, {{16, 42}}, {{160, 150, "42"}}},
        {"SW1 all on",
         17,
         {{17, 1}, {18, 0}, {19, 0x10}, {20, 8}, {21, 16}},
         {{170, 150, "1"}, {180, 150, "ON"}, {190, 150, "ON"}, {200, 150, "16"}}},
        {"SW1 all off",
         17,
         {{17, 2}, {18, 0x20}, {19, 0}, {20, 0}, {21, 0}},
         {{170, 150, "OFF"}, {180, 149, "OFF"}, {190, 149, "OFF"}, {200, 150, "0"}}},
        {"SW1 fields other than the exact bit values",
         17,
         {{17, 2}, {18, 0}, {19, 1}, {20, 0x10}, {21, 5}},
         {{170, 150, "2"}, {180, 149, "OFF"}, {190, 149, "OFF"}, {200, 150, "5"}}},
        {"SW1 fields holding more than their bit",
         17,
         {{17, 1}, {18, 0}, {19, 0x30}, {20, 0x18}, {21, 2}},
         {{170, 150, "1"}, {180, 149, "OFF"}, {190, 149, "OFF"}, {200, 150, "2"}}},
        {"SW2 first texts",
         18,
         {{22, 0}, {23, 4}, {24, 2}, {25, 1}},
         {{210, 150, "0"}, {220, 150, "GATE"}, {230, 150, "- "}, {240, 150, "MAN  "}}},
        {"SW2 second texts",
         18,
         {{22, 3}, {23, 0}, {24, 0}, {25, 0}},
         {{210, 150, "3"}, {220, 150, "ENV "}, {230, 150, "+"}, {240, 150, "LFO "}}},
        {"SW2 fields other than the exact bit values",
         18,
         {{22, 2}, {23, 1}, {24, 1}, {25, 2}},
         {{210, 150, "2"}, {220, 150, "ENV "}, {230, 150, "+"}, {240, 150, "LFO "}}},
        {"SW2 fields holding more than their bit",
         18,
         {{22, 1}, {23, 6}, {24, 3}, {25, 3}},
         {{210, 150, "1"}, {220, 150, "ENV "}, {230, 150, "+"}, {240, 150, "LFO "}}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        state_reset();
        first_screen();
        const auto before = snapshot(0);
        // With page 1 visible beforehand, the check for page 0 below proves that changepatch
        // switched back.
        setvisualpage(1);
        for (auto [index, value] : t.set)
            data[index] = static_cast<std::uint8_t>(value);
        changepatch(t.patch);

        for (const Cell& cell : t.cells) {
            SCOPED_TRACE(cell.y);
            EXPECT_TRUE(cell_shows(cell));
        }
        // The value column and every other cell keep what the last redraw showed.
        const bool envelope = t.patch >= 12 && t.patch <= 15;
        // Cells are ten pixels high and ten apart, so one box covers them without gaps: rows 170
        // to 200 of patch 17 give y 169 to 208.
        const int top = t.cells.front().y - 1, bottom = t.cells.back().y + 8;
        const Box cells{141, top, 190, bottom};
        if (envelope) {
            // Besides the cell, only the envelope area below the column changes.
            EXPECT_TRUE(unchanged_outside(before, 0, {cells, {0, 252, 639, 349}}));
            EXPECT_TRUE(envelope_shows_record());
            // The two envelope pictures would also be equal if adsr drew nothing, so one line of
            // the frame is checked by its colour.
            EXPECT_TRUE(region_is(0, 240, 270, 560, 270, cyan)); // the frame is there
        } else {
            EXPECT_TRUE(unchanged_outside(before, 0, {cells}));
        }
        EXPECT_EQ(test::pc().ega.visual, 0);
        EXPECT_EQ(test::pc().ega.color, 0);
        EXPECT_EQ(test::pc().ega.fill_color, envelope ? cyan : light_green);
        EXPECT_EQ(c, 10);
        EXPECT_EQ(r, 0); // an overflow notice after a change starts again at the top
    }
}

// The cell is drawn twice with no full redraw between. 255 takes three characters and 7 takes one,
// so remains of the last two would raise the black count in cell_shows.
TEST_F(LiveChangeTest, ShorterValueLeavesNoTraceOfTheLongerOne) {
    first_screen();
    data[7] = 255;
    changepatch(7);
    ASSERT_TRUE(cell_shows({70, 150, "255"}));
    data[7] = 7;
    changepatch(7);
    EXPECT_TRUE(cell_shows({70, 150, "7"}));
}

TEST_F(LiveChangeTest, SwitchWordsReplaceEachOtherCompletely) {
    first_screen();
    // The fields select ENV and MAN, then GATE and LFO, then ENV again, so the VCA word is
    // replaced in both directions.
    data[23] = 0;
    data[25] = 1;
    changepatch(18);
    data[23] = 4;
    data[25] = 0;
    changepatch(18);
    EXPECT_TRUE(cell_shows({220, 150, "GATE"}));
    EXPECT_TRUE(cell_shows({240, 150, "LFO "}));
    data[23] = 0;
    changepatch(18);
    EXPECT_TRUE(cell_shows({220, 150, "ENV "}));
}

TEST_F(LiveChangeTest, NumbersWithoutACellDrawNothingButSetTheState) {
    for (int patch : {0, 19, 100, 256}) {
        SCOPED_TRACE(patch);
        state_reset();
        first_screen();
        // The screen was drawn from zeros. With these bytes, a value redrawn by mistake would read
        // 85 instead of 0 and differ from the snapshot.
        for (int k = 1; k < 28; ++k)
            data[k] = 0x55;
        const auto before = snapshot(0);
        setvisualpage(1);
        changepatch(patch);
        EXPECT_TRUE(unchanged(before, 0));
        EXPECT_EQ(test::pc().ega.visual, 0);
        EXPECT_EQ(test::pc().ega.color, 0);
        EXPECT_EQ(test::pc().ega.fill_color, light_green);
        EXPECT_EQ(c, 10);
        EXPECT_EQ(r, 0);
    }
}

} // namespace
} // namespace tw::test
