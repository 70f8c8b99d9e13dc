// The pixel-check helpers that every screen test relies on: they must fail
// on a wrong picture and say where.
#include "pc/ega.h"
#include "tests/support/pc_reset.h"
#include "tests/support/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace tw {
namespace {

using namespace tw::test;

// Draws small pictures with the graphics calls and checks what the screen helpers say of them.
// Wrong colours, places, pages and empty requests must be refused, since a helper that accepts too
// much would let other screen tests pass on a bad picture. Each test draws on page 0 after the
// set-up has run.
class ScreenHelperTest : public ::testing::Test {
  protected:
    void SetUp() override { test::switch_on(); }
};

TEST_F(ScreenHelperTest, TextAtAcceptsOnlyTheExactCells) {
    setfillstyle(1, 1);
    bar(0, 0, 100, 20);
    setcolor(14);
    outtextxy(10, 5, "HI");
    // Each false row changes one thing from the drawn text. The last two have no pixel to compare,
    // so a plain loop over pixels would wrongly accept them.
    const struct {
        const char* name;
        int x, y;
        const char* text;
        int color, background;
        bool holds;
    } cases[] = {
        {"as drawn", 10, 5, "HI", 14, 1, true},
        {"first glyph alone", 10, 5, "H", 14, 1, true},
        {"wrong colour", 10, 5, "HI", 15, 1, false},
        {"wrong background", 10, 5, "HI", 14, 0, false},
        {"other text", 10, 5, "HL", 14, 1, false},
        {"one pixel off", 11, 5, "HI", 14, 1, false},
        {"one row off", 10, 4, "HI", 14, 1, false},
        {"a space where the text is", 10, 5, " ", 14, 1, false},
        {"wholly off the screen", 700, 5, "HI", 14, 1, false},
        {"empty text", 10, 5, "", 14, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bool(text_at(0, c.x, c.y, c.text, c.color, c.background)), c.holds);
    }
    EXPECT_FALSE(text_at(1, 10, 5, "HI", 14, 1)); // the other page
    EXPECT_FALSE(text_at(2, 10, 5, "HI", 14, 1));
}

TEST_F(ScreenHelperTest, TextAtFailureShowsBothCellsAsArt) {
    setcolor(12);
    outtextxy(0, 0, "T");
    const auto r = text_at(0, 0, 0, "T", 10);
    // Only the colour differs, 12 drawn against 10 asked, so the message must show both cells.
    ASSERT_FALSE(r);
    const std::string m = r.message();
    EXPECT_NE(m.find("expected"), std::string::npos) << m;
    EXPECT_NE(m.find("######"), std::string::npos) << m; // the expected T's bar
    EXPECT_NE(m.find("cccccc"), std::string::npos) << m; // what is there: colour 12
}

TEST_F(ScreenHelperTest, TextOverLooksOnlyAtGlyphPixels) {
    setfillstyle(1, 6);
    bar(0, 0, 50, 10);
    setcolor(0);
    outtextxy(2, 1, "Ok");
    EXPECT_TRUE(text_over(0, 2, 1, "Ok", 0));
    // The ground is colour 6, so the exact cell check fails where the glyph-only check passes.
    EXPECT_FALSE(text_at(0, 2, 1, "Ok", 0));
    EXPECT_FALSE(text_over(0, 2, 1, "OK", 0));
    EXPECT_FALSE(text_over(0, 2, 1, "Ok", 6));
}

TEST_F(ScreenHelperTest, RegionAndCountsClipAndNameTheFirstStrayPixel) {
    setfillstyle(1, 3);
    bar(600, 300, 639, 349);
    putpixel(610, 320, 9);
    EXPECT_TRUE(region_is(0, 600, 300, 609, 349, 3));
    EXPECT_TRUE(region_is(0, 620, 330, 10000, 10000, 3)); // clipped to the screen
    // This region takes in the stray pixel at column 610, which the two regions above leave out.
    const auto r = region_is(0, 639, 349, 600, 300, 3);   // corners in any order
    ASSERT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find("(610, 320) is colour 9"), std::string::npos)
        << r.message();
    // Column 700 lies past the last one, 639, so clipping leaves nothing, and that must count as
    // failure.
    EXPECT_FALSE(region_is(0, 700, 0, 800, 10, 0)); // nothing to look at
    // Columns 600 to 639 and rows 300 to 349 make 2000 pixels, less the stray one.
    EXPECT_EQ(count_color(0, 0, 0, 10000, 10000, 3), 40 * 50 - 1);
    EXPECT_EQ(count_color(0, 639, 349, 600, 300, 9), 1);
    putpixel(611, 319, 15);
    // Column 599 is undrawn and prints as a dot, colour 15 as a hash.
    EXPECT_EQ(ascii_region(0, 599, 319, 611, 320), ".33333333333#\n.333333333393\n");
}

} // namespace
} // namespace tw
