// The pixels that the EGA's graphics operations set, as the editor's screens
// rely on them: corners, clipping, outlines, text cells, pages, polygons,
// the mode switch, and pictures of a page.
#include "host/window/png_writer.h"
#include "pc/ega.h"
#include "pc/ega_palette.h"
#include "pc/host.h"
#include "tests/support/headless_host.h"
#include "tests/support/pc_reset.h"
#include "tests/support/png_reader.h"
#include "tests/support/screen.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::count_color;
using test::page_matches_png;
using test::region_is;
using test::text_at;

// Draws through the Borland-style calls (`bar`, `line`, `outtextxy`, `fillpoly` and the rest) and
// reads the result back from the page memory, the page versions and the damage record of the PC
// that `test::pc()` gives. Colours, fill style and active page live in that one PC and last from
// call to call, so a test sets them before it draws. The tables of cases mostly call
// `test::switch_on()` in each round and count on black pages and colour 15 after it. Expected
// pixels come from counts worked out by hand, from a slow pixel-by-pixel model, or from `line`
// drawn on the other page. The last tests take a page out to a PNG and back.
constexpr int W = Ega::width, H = Ega::height;

// The index order is page, row, column, and nothing is checked here, so x and y must be on the
// screen; `getpixel` is the call that takes any coordinate. The result is an int so that a failing
// comparison prints a number, not a character.
int pixel(int page, int x, int y) {
    return test::pc().ega.page[page][y][x];
}

// Bit 7 of a row's byte is the leftmost column, hence the `7 - col`: a row of 0x18 has its pixels
// in columns 3 and 4. The caller keeps `col` and `row` within 0 to 7.
bool glyph_bit(unsigned char ch, int col, int row) {
    return (font8x8_glyph(ch)[row] >> (7 - col)) & 1;
}

// Counts what is left of the 224000 pixels once colour 0 is taken away. The bounds given to
// `count_color` are inclusive, hence the -1. Together with a check of the drawn area, this total
// shows that nothing else on the page was touched.
int nonblack(int page) {
    return W * H - count_color(page, 0, 0, W - 1, H - 1, 0);
}

class EgaTest : public ::testing::Test {
  protected:
    // The PC outlives a single test, so without this reset the colours, pages and versions one
    // test leaves would reach the next.
    void SetUp() override { test::reset_pc(); }
};

// The same rectangle is given from each of its four corners, so the checks can stay fixed while
// the argument order varies.
TEST_F(EgaTest, BarFillsBothCornersGivenInAnyOrderAndNothingElse) {
    const struct {
        const char* name;
        int l, t, r, b;
    } orders[] = {
        {"left top, right bottom", 10, 20, 30, 25},
        {"right bottom, left top", 30, 25, 10, 20},
        {"right top, left bottom", 30, 20, 10, 25},
        {"left bottom, right top", 10, 25, 30, 20},
    };
    for (const auto& o : orders) {
        SCOPED_TRACE(o.name);
        test::switch_on();
        setfillstyle(1, 12);
        setcolor(14); // a bar has no outline in the drawing colour
        bar(o.l, o.t, o.r, o.b);
        EXPECT_TRUE(region_is(0, 10, 20, 30, 25, 12));
        // Both corners belong to the bar: x 10 to 30 is 21 columns and y 20 to 25 is 6 rows, 126
        // pixels. A border in colour 14 would fail the region check, and a stray pixel would fail
        // this count.
        EXPECT_EQ(nonblack(0), 21 * 6);
    }
    test::switch_on();
    setfillstyle(1, 3);
    bar(639, 349, 639, 349); // one pixel, in the bottom right corner
    EXPECT_EQ(pixel(0, 639, 349), 3);
    EXPECT_EQ(nonblack(0), 1);
}

// Every operation with coordinates at and far beyond every edge: only the
// on-screen part is drawn, and nothing is written outside the pages.
TEST_F(EgaTest, DrawingIsClippedAtEveryEdgeForAnyCoordinate) {
    using Check = ::testing::AssertionResult (*)();
    // The lambdas capture nothing, so they convert to plain function pointers and can stand in a
    // constant table. A case that sets no colour relies on the 15 that `switch_on` leaves for both
    // drawing and filling.
    const struct {
        const char* name;
        void (*draw)();
        Check check;
        // The count is that of the visible part: a bar from (635, 345) to far outside leaves 5 x 5
        // = 25 pixels. A value of -1 skips the count where it would depend on glyph shapes or a
        // slanted edge.
        int drawn; // non-black pixels afterwards
    } cases[] = {
        {"bar over everything", [] { bar(INT_MIN, INT_MIN, INT_MAX, INT_MAX); },
         [] { return region_is(0, 0, 0, W - 1, H - 1, 15); }, W * H},
        {"bar off the left and top", [] { bar(-100000, -5, 5, 5); },
         [] { return region_is(0, 0, 0, 5, 5, 15); }, 36},
        {"bar off the right and bottom", [] { bar(635, 345, INT_MAX, 100000); },
         [] { return region_is(0, 635, 345, 639, 349, 15); }, 25},
        {"bar wholly outside", [] { bar(640, 0, INT_MAX, 349); },
         [] { return ::testing::AssertionSuccess(); }, 0},
        {"horizontal line across the screen", [] { line(INT_MIN, 10, INT_MAX, 10); },
         [] { return region_is(0, 0, 10, W - 1, 10, 15); }, W},
        {"vertical line on the right edge", [] { line(639, INT_MAX, 639, INT_MIN); },
         [] { return region_is(0, 639, 0, 639, H - 1, 15); }, H},
        {"diagonal line from far out", [] { line(-1000, -1000, 1000, 1000); },
         [] { return region_is(0, 349, 349, 349, 349, 15); }, H},
        {"rectangle around the screen", [] { rectangle(-10, -10, 700, 400); },
         [] { return ::testing::AssertionSuccess(); }, 0},
        {"rectangle with its top and bottom on screen", [] { rectangle(INT_MIN, 5, INT_MAX, 9); },
         [] {
             // The left and right sides lie off the screen, so just rows 5 and 9 show, 2 x 640
             // pixels. The first result is returned when it failed, which keeps its message for
             // the report.
             auto r = region_is(0, 0, 5, W - 1, 5, 15);
             return r ? region_is(0, 0, 9, W - 1, 9, 15) : r;
         },
         2 * W},
        {"text cut at the left edge", [] { outtextxy(-4, 100, "H"); },
         [] { return text_at(0, -4, 100, "H", 15); }, -1},
        {"text cut at the right edge", [] { outtextxy(636, 100, "HH"); },
         [] { return text_at(0, 636, 100, "H", 15); }, -1},
        {"text cut at the top and bottom",
         [] {
             // At y -4 the glyph's rows 4 to 7 remain, on screen rows 0 to 3; at y 346 its rows 0
             // to 3 remain, on screen rows 346 to 349.
             outtextxy(100, -4, "M");
             outtextxy(200, 346, "M");
         },
         [] {
             auto r = text_at(0, 100, -4, "M", 15);
             return r ? text_at(0, 200, 346, "M", 15) : r;
         },
         -1},
        {"text at the far ends of int",
         [] {
             // Two characters are used because the second starts eight pixels on: from INT_MAX
             // that position no longer fits an int, so the advance itself is put to the test as
             // well as the clipping.
             outtextxy(INT_MAX, 10, "AB");
             outtextxy(INT_MIN, 10, "AB");
             outtextxy(10, INT_MAX, "AB");
             outtextxy(10, INT_MIN, "AB");
         },
         [] { return ::testing::AssertionSuccess(); }, 0},
        {"polygon bigger than int allows",
         [] {
             // The width and height of this square, INT_MAX - INT_MIN, do not fit an int, so edge
             // arithmetic done in int would overflow. Its outline is wholly off the screen, and
             // every visible pixel is interior.
             const int p[] = {INT_MIN, INT_MIN, INT_MAX, INT_MIN,
                              INT_MAX, INT_MAX, INT_MIN, INT_MAX};
             fillpoly(4, p);
         },
         [] { return region_is(0, 0, 0, W - 1, H - 1, 15); }, W * H},
        // The release shape of the envelope with every value 255 reaches x 827.
        {"envelope release beyond the right edge",
         [] {
             setcolor(0);
             setfillstyle(1, 3);
             const int p[] = {588, 231, 588, 330, 827, 330};
             fillpoly(3, p);
         },
         [] {
             // The slanted edge from (588, 231) to (827, 330) is near y 252 where it leaves the
             // screen, so rows 320 to 329 are interior right up to column 639. Row 330 is the
             // bottom edge, in outline colour 0, which the fill must not cover.
             auto r = region_is(0, 589, 320, 639, 329, 3);
             return r ? region_is(0, 588, 330, 639, 330, 0) : r;
         },
         -1},
        {"pixels outside",
         [] {
             // The first three calls are each just one step past an edge: x -1, x 640 and y 350.
             // They catch a comparison that is off by one.
             putpixel(-1, 0, 9);
             putpixel(640, 0, 9);
             putpixel(0, 350, 9);
             putpixel(INT_MAX, INT_MIN, 9);
         },
         [] { return ::testing::AssertionSuccess(); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs fresh pages and colours; the envelope case, for one, leaves the drawing
        // colour at 0, and later cases would then draw black on black.
        test::switch_on();
        c.draw();
        EXPECT_TRUE(c.check());
        if (c.drawn >= 0) {
            EXPECT_EQ(nonblack(0), c.drawn);
        }
        // The drawing goes to page 0, so any pixel on page 1 would come from a write that ran out
        // of its page.
        EXPECT_EQ(nonblack(1), 0);
    }
    EXPECT_EQ(getpixel(-1, 0), 0);
    EXPECT_EQ(getpixel(0, INT_MAX), 0);
}

TEST_F(EgaTest, RectangleDrawsTheOutlineAndLeavesTheInside) {
    const struct {
        const char* name;
        int l, t, r, b;
    } orders[] = {{"given top left first", 10, 10, 20, 15},
                  {"given bottom right first", 20, 15, 10, 10}};
    for (const auto& o : orders) {
        SCOPED_TRACE(o.name);
        test::switch_on();
        setfillstyle(1, 2);
        // The ground in colour 2 makes the inside visible: a rectangle that filled itself with 5,
        // or cleared itself to 0, would be told apart from one that leaves it as it was.
        bar(0, 0, 40, 40);
        setcolor(14);
        setfillstyle(1, 5); // the fill setting plays no part
        rectangle(o.l, o.t, o.r, o.b);
        EXPECT_TRUE(region_is(0, 10, 10, 20, 10, 14));
        EXPECT_TRUE(region_is(0, 10, 15, 20, 15, 14));
        EXPECT_TRUE(region_is(0, 10, 10, 10, 15, 14));
        EXPECT_TRUE(region_is(0, 20, 10, 20, 15, 14));
        EXPECT_TRUE(region_is(0, 11, 11, 19, 14, 2));
        // Top and bottom have 11 pixels each with the corners in them, and the sides add the 4
        // rows between, so 30 in all. The ground keeps the rest of its 41 x 41 square.
        EXPECT_EQ(count_color(0, 0, 0, 40, 40, 14), 2 * 11 + 2 * 4);
        EXPECT_EQ(count_color(0, 0, 0, 40, 40, 2), 41 * 41 - 30);
    }
}

TEST_F(EgaTest, LineSetsBothEndsAndOnePixelPerStepOfItsLongerAxis) {
    const struct {
        int x1, y1, x2, y2;
    } lines[] = {
        {5, 5, 5, 5},         {10, 20, 60, 20},     {60, 20, 10, 20},     {30, 5, 30, 90},
        {0, 0, 99, 99},       {99, 0, 0, 99},       {250, 330, 299, 280}, {299, 280, 418, 281},
        {418, 281, 537, 330}, {100, 100, 103, 200},
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(::testing::Message()
                     << "(" << l.x1 << ", " << l.y1 << ")-(" << l.x2 << ", " << l.y2 << ")");
        test::switch_on();
        setcolor(11);
        line(l.x1, l.y1, l.x2, l.y2);
        EXPECT_EQ(pixel(0, l.x1, l.y1), 11);
        EXPECT_EQ(pixel(0, l.x2, l.y2), 11);
        // A line takes one step per pixel of its longer axis and draws both ends. From (299, 280)
        // to (418, 281) that is 119 steps, so 120 pixels; a single point gives 0 + 1 = 1.
        EXPECT_EQ(nonblack(0), std::max(std::abs(l.x2 - l.x1), std::abs(l.y2 - l.y1)) + 1);
        // Connected: every pixel but the ends has a neighbour on both sides
        // along the longer axis, so no gap opens in an outline.
        const bool by_x = std::abs(l.x2 - l.x1) >= std::abs(l.y2 - l.y1);
        const int from = by_x ? std::min(l.x1, l.x2) : std::min(l.y1, l.y2);
        const int to = by_x ? std::max(l.x1, l.x2) : std::max(l.y1, l.y2);
        // Walks the longer axis and wants exactly one pixel in each column, or in each row when
        // the line is steep. For (100, 100)-(103, 200) these are rows 100 to 200. Exact diagonals
        // are walked by x.
        for (int k = from; k <= to; ++k)
            EXPECT_EQ(
                by_x ? count_color(0, k, 0, k, H - 1, 11) : count_color(0, 0, k, W - 1, k, 11), 1)
                << "at " << k;
    }
}

TEST_F(EgaTest, TextSetsOnlyTheGlyphPixelsAndAdvancesEightPixels) {
    setfillstyle(1, 1);
    bar(0, 0, 200, 20);
    setcolor(15);
    outtextxy(10, 5, "AB");
    EXPECT_TRUE(text_at(0, 10, 5, "A", 15, 1));
    EXPECT_TRUE(text_at(0, 18, 5, "B", 15, 1));
    // Colours 1 and 15 together account for the whole 201 x 21 area, so the text brought in no
    // third colour, such as a black cell behind the letters.
    EXPECT_EQ(count_color(0, 0, 0, 200, 20, 1) + count_color(0, 0, 0, 200, 20, 15), 201 * 21);
    // Two characters from x 10 end at column 25, so the ground must be whole from column 26 on.
    EXPECT_TRUE(region_is(0, 26, 0, 200, 20, 1));

    // A new text over an earlier one: the earlier pixels stay where the new
    // glyph has none; a space changes nothing at all.
    test::switch_on();
    setcolor(12);
    outtextxy(100, 50, "O");
    setcolor(10);
    outtextxy(100, 50, "X");
    // A raised version counts as a change even if the pixels come out the same, so the space is
    // checked through the version as well.
    const std::uint64_t before = test::pc().ega.version[0];
    outtextxy(100, 50, " ");
    EXPECT_EQ(test::pc().ega.version[0], before);
    int kept = 0;
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col) {
            // The later X wins where it has a pixel, the earlier O shows where the X has none, and
            // the page stays black where neither has one.
            const int want = glyph_bit('X', col, row) ? 10 : glyph_bit('O', col, row) ? 12 : 0;
            kept += want == 12;
            EXPECT_EQ(pixel(0, 100 + col, 50 + row), want) << "cell pixel " << col << ", " << row;
        }
    // Makes sure the two glyphs really differ in a way that leaves O pixels visible; with none
    // kept, the loop would say nothing about overdrawing.
    EXPECT_GT(kept, 0);
    EXPECT_TRUE(test::text_over(0, 100, 50, "X", 10));
}

// A pixel at a time, as the drawing operations are defined: the pixels of
// a bar, a line and a text on any background, and the rectangle recorded for
// the window around exactly the pixels that changed. The backgrounds hold the
// drawing colour in long runs with single pixels of others among them, and
// the cases start and end at every place in an eight-pixel word.
namespace pixel_model {

using Page = std::vector<std::uint8_t>; // W x H colour numbers

// Clips each pixel on its own, so the shapes built on it need no clipping of their own and can be
// compared with operations that clip beforehand. The colour is cut to its low four bits.
void plot(Page& p, int x, int y, int c) {
    if (x >= 0 && y >= 0 && x < W && y < H) p[std::size_t(y * W + x)] = std::uint8_t(c & 15);
}

// Visits every coordinate between the corners, on the screen or not, so it suits corners near the
// screen; with INT_MAX as a corner the loop counter would overflow.
void bar(Page& p, int l, int t, int r, int b, int c) {
    for (int y = std::min(t, b); y <= std::max(t, b); ++y)
        for (int x = std::min(l, r); x <= std::max(l, r); ++x)
            plot(p, x, y, c);
}

// Bresenham's line with one error term for both axes; `dy` is kept negative. For (0, 0)-(3, 1) the
// error starts at 3 - 1 = 2 and the pixels are (0, 0), (1, 0), (2, 1), (3, 1). The choice at ties
// is part of what is compared, so changing >= or <= here changes the expected pixels.
void line(Page& p, int x1, int y1, int x2, int y2, int c) {
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    for (int err = dx + dy;;) {
        plot(p, x1, y1, c);
        // The end is tested after plotting and before stepping, so both ends are drawn and a line
        // of one point ends after one pixel.
        if (x1 == x2 && y1 == y2) return;
        // Taken once before either step, so that both conditions judge the same error; the first
        // step already changes `err`.
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x1 += sx;
        if (e2 <= dx) err += dx, y1 += sy;
    }
}

// Plots set bits alone and moves eight pixels per character, whether or not the character has a
// pixel on the screen.
void text(Page& p, int x, int y, const char* s, int c) {
    for (; *s; ++s, x += 8)
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col)
                if (glyph_bit(static_cast<unsigned char>(*s), col, row))
                    plot(p, x + col, y + row, c);
}

} // namespace pixel_model

// Every case draws twice, once through the real call and once into `want` by the model, from the
// same ground. Pixels are compared over the whole page, then the recorded damage and the version
// are compared with what differs between `want` and `before`.
TEST_F(EgaTest, DrawingSetsThePixelsOfAPixelByPixelModelAndRecordsWhereTheyChanged) {
    enum class Ground { stripes, drawing_colour_with_dots };
    enum class Op { bar, line, text };
    const struct {
        const char* name;
        Ground ground;
        Op op;
        int a, b, c, d; // bar: l t r b; line: x1 y1 x2 y2; text: x y
        const char* text;
    } cases[] = {
        {"bar of one pixel", Ground::stripes, Op::bar, 13, 4, 13, 4, nullptr},
        {"bar of seven, inside a word", Ground::stripes, Op::bar, 17, 4, 23, 6, nullptr},
        {"bar of eight across two words", Ground::stripes, Op::bar, 21, 4, 28, 6, nullptr},
        {"bar of nine from a word's start", Ground::stripes, Op::bar, 24, 4, 32, 6, nullptr},
        {"bar of seventeen", Ground::stripes, Op::bar, 3, 4, 19, 6, nullptr},
        {"bar of the full width", Ground::stripes, Op::bar, 0, 7, W - 1, 9, nullptr},
        {"bar cut at the left edge", Ground::stripes, Op::bar, -5, 10, 3, 12, nullptr},
        {"bar cut at the right edge", Ground::stripes, Op::bar, 630, 10, 700, 12, nullptr},
        {"bar over dots near its ends", Ground::drawing_colour_with_dots, Op::bar, 6, 20, 80, 22,
         nullptr},
        {"bar over dots, the first pixel of another colour last in a word",
         Ground::drawing_colour_with_dots, Op::bar, 0, 20, 47, 20, nullptr},
        {"bar wholly of the drawing colour already", Ground::drawing_colour_with_dots, Op::bar, 7,
         20, 36, 24, nullptr},
        {"the envelope box", Ground::stripes, Op::bar, 250, 280, 550, 330, nullptr},
        {"horizontal line to the right", Ground::stripes, Op::line, 5, 30, 301, 30, nullptr},
        {"horizontal line to the left", Ground::stripes, Op::line, 301, 31, 5, 31, nullptr},
        {"shallow line down and right", Ground::stripes, Op::line, 250, 330, 537, 300, nullptr},
        {"shallow line up and left", Ground::stripes, Op::line, 418, 281, 299, 280, nullptr},
        {"steep line", Ground::stripes, Op::line, 100, 100, 103, 200, nullptr},
        {"diagonal", Ground::stripes, Op::line, 99, 0, 0, 99, nullptr},
        {"vertical line", Ground::stripes, Op::line, 30, 5, 30, 90, nullptr},
        {"a point", Ground::stripes, Op::line, 5, 5, 5, 5, nullptr},
        {"shallow line out past both edges", Ground::stripes, Op::line, -50, 140, 700, 160,
         nullptr},
        {"shallow line over dots", Ground::drawing_colour_with_dots, Op::line, 3, 40, 200, 43,
         nullptr},
        {"text on a word's start", Ground::stripes, Op::text, 16, 50, 0, 0, "Hello"},
        {"text off a word's start", Ground::stripes, Op::text, 141, 60, 0, 0, "ENV +"},
        {"text cut at the left edge", Ground::stripes, Op::text, -5, 70, 0, 0, "AB"},
        {"text cut at the right edge", Ground::stripes, Op::text, 628, 70, 0, 0, "WXYZ"},
        {"text cut at the top", Ground::stripes, Op::text, 40, -5, 0, 0, "Q"},
        {"text cut at the bottom", Ground::stripes, Op::text, 40, 345, 0, 0, "Q"},
        {"text of the drawing colour already there", Ground::drawing_colour_with_dots, Op::text,
         104, 80, 0, 0, "MMM"},
        {"text over dots", Ground::drawing_colour_with_dots, Op::text, 5, 20, 0, 0, "#@%"},
    };
    constexpr int colour = 10;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        test::switch_on();
        pixel_model::Page want(std::size_t(W * H));
        // Stripes are three pixels wide and move on by one colour per row, so the drawing colour
        // occurs among them too and some drawn pixels change nothing. The other ground is colour
        // 10 with dots of 11 where 7x + y divides by 41: in row 20 at x 3 and 44, since 21 + 20 =
        // 41 and 308 + 20 = 328.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                want[std::size_t(y * W + x)] = k.ground == Ground::stripes
                                                   ? std::uint8_t((x / 3 + y) % 16)
                                               : (x * 7 + y) % 41 == 0 ? std::uint8_t(colour + 1)
                                                                       : std::uint8_t(colour);
        // The ground is copied straight into the page memory, without a drawing call. The real
        // page and the model thus start from identical bytes.
        std::memcpy(test::pc().ega.page[0], want.data(), want.size());
        const pixel_model::Page before = want;
        bool whole = false;
        // Takes away the damage recorded up to here, so that the second `take_damage` below
        // reports this case's drawing and nothing earlier.
        test::pc().ega.take_damage(0, whole);
        const std::uint64_t version = test::pc().ega.version[0];
        setcolor(colour);
        setfillstyle(1, colour);
        switch (k.op) {
        case Op::bar:
            bar(k.a, k.b, k.c, k.d);
            pixel_model::bar(want, k.a, k.b, k.c, k.d, colour);
            break;
        case Op::line:
            line(k.a, k.b, k.c, k.d);
            pixel_model::line(want, k.a, k.b, k.c, k.d, colour);
            break;
        case Op::text:
            outtextxy(k.a, k.b, k.text);
            pixel_model::text(want, k.a, k.b, k.text, colour);
            break;
        }
        // Starts inside out, so that the first changed pixel sets all four sides, and it stays
        // that way if nothing changes. The right and bottom sides are exclusive: a change at (13,
        // 4) alone gives 13, 4, 14, 5.
        EgaRect changed{W, H, 0, 0};
        int wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const std::size_t i = std::size_t(y * W + x);
                if (want[i] != before[i])
                    changed = {std::min(changed.x0, x), std::min(changed.y0, y),
                               std::max(changed.x1, x + 1), std::max(changed.y1, y + 1)};
                // `wrong` goes up for each bad pixel, while messages stop after five, so a badly
                // wrong picture does not flood the report.
                if (pixel(0, x, y) != want[i] && wrong++ < 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << pixel(0, x, y)
                                  << ", expected " << int(want[i]);
            }
        EXPECT_EQ(wrong, 0);
        const EgaDamage d = test::pc().ega.take_damage(0, whole);
        EXPECT_FALSE(whole);
        // Drawing that alters no pixel must leave no damage and the same version, even though the
        // call did cover pixels on the screen.
        if (changed.x0 >= changed.x1) {
            EXPECT_EQ(d.count, 0);
            EXPECT_EQ(test::pc().ega.version[0], version);
            continue;
        }
        // One rectangle is expected, and it must fit the changed pixels exactly: pixels that
        // already had the drawing colour do not widen it, even where the shape passes over them.
        ASSERT_EQ(d.count, 1);
        EXPECT_EQ(d.rect[0].x0, changed.x0);
        EXPECT_EQ(d.rect[0].y0, changed.y0);
        EXPECT_EQ(d.rect[0].x1, changed.x1);
        EXPECT_EQ(d.rect[0].y1, changed.y1);
        EXPECT_GT(test::pc().ega.version[0], version);
    }
}

// Codes 33 to 126 each have a visible glyph of their own inside the cell's
// first seven columns (the eighth is the spacing; only '_' runs through).
// Every other code of the PC's set has a glyph of its own too: the shapes of
// the codes below 32 and 127, accented letters, box drawing, blocks, Greek
// and mathematics; only 0, the space and 255 (the no-break space) are blank.
TEST_F(EgaTest, FontHasADistinctGlyphForEveryCodeOfThePcsSet) {
    // Puts the eight rows in a string so that glyphs compare, and print, as a whole. It is built
    // from a pair of pointers, so a row of 0 does not end it.
    auto rows = [](int code) {
        const std::uint8_t* g = font8x8_glyph(static_cast<unsigned char>(code));
        return std::string(g, g + 8);
    };
    const std::string blank(8, '\0');
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        if (code == 0 || code == ' ' || code == 255) {
            EXPECT_EQ(rows(code), blank);
            continue;
        }
        EXPECT_NE(rows(code), blank);
        // Comparing with the lower codes is enough, since each pair is met once, when the higher
        // code has its turn. Code 0 and the space are left out because both are blank, which the
        // check above has already dealt with.
        for (int other = 1; other < code; ++other) {
            if (other == ' ') continue;
            EXPECT_NE(rows(code), rows(other)) << other;
        }
        if (code > ' ' && code < 127 && code != '_') {
            for (int row = 0; row < 8; ++row)
                EXPECT_FALSE(glyph_bit(code, 7, row)) << row;
        }
    }
    // Capitals stand on row 6; descenders use row 7.
    for (int row = 0; row < 8; ++row) {
        SCOPED_TRACE(row);
        // Wants a pixel in each of rows 0 to 6 of the E and none in row 7, so it checks the gap
        // below capitals as well as their height.
        EXPECT_EQ(rows('E')[row] != 0, row <= 6);
        EXPECT_EQ(rows('g')[7] != 0, true);
    }
    // An accented letter is its letter under the accent (rows 2 on).
    const std::pair<int, char> accented[] = {
        {0x81, 'u'}, {0x82, 'e'}, {0x84, 'a'}, {0x94, 'o'}, {0xA4, 'n'}};
    // `substr(2)` drops rows 0 and 1, where the accent may stand, and compares the six rows below.
    for (const auto& [code, letter] : accented)
        EXPECT_EQ(rows(code).substr(2), rows(letter).substr(2)) << code;
}

// Box drawing: each of the PC's 40 line pieces reaches the cell's edges where
// its lines go on (single lines in columns 3-4 and row 3, double ones in
// columns 1-2 and 5-6 and rows 2 and 4), so pieces side by side join.
TEST_F(EgaTest, BoxDrawingPiecesMeetAtTheCellsEdges) {
    // Up, down, left, right: 0 no line, 1 single, 2 double.
    struct Piece {
        int code;
        int up, down, left, right;
    };
    // The numbers serve as indexes into the two bit tables below. Piece 0xC9, with 0, 2, 0, 2,
    // must have an empty top row, 0x66 in its bottom row, an empty left column and 0x28 down its
    // right column.
    const Piece pieces[] = {
        {0xB3, 1, 1, 0, 0}, {0xB4, 1, 1, 1, 0}, {0xB5, 1, 1, 2, 0}, {0xB6, 2, 2, 1, 0},
        {0xB7, 0, 2, 1, 0}, {0xB8, 0, 1, 2, 0}, {0xB9, 2, 2, 2, 0}, {0xBA, 2, 2, 0, 0},
        {0xBB, 0, 2, 2, 0}, {0xBC, 2, 0, 2, 0}, {0xBD, 2, 0, 1, 0}, {0xBE, 1, 0, 2, 0},
        {0xBF, 0, 1, 1, 0}, {0xC0, 1, 0, 0, 1}, {0xC1, 1, 0, 1, 1}, {0xC2, 0, 1, 1, 1},
        {0xC3, 1, 1, 0, 1}, {0xC4, 0, 0, 1, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 1, 0, 2},
        {0xC7, 2, 2, 0, 1}, {0xC8, 2, 0, 0, 2}, {0xC9, 0, 2, 0, 2}, {0xCA, 2, 0, 2, 2},
        {0xCB, 0, 2, 2, 2}, {0xCC, 2, 2, 0, 2}, {0xCD, 0, 0, 2, 2}, {0xCE, 2, 2, 2, 2},
        {0xCF, 1, 0, 2, 2}, {0xD0, 2, 0, 1, 1}, {0xD1, 0, 1, 2, 2}, {0xD2, 0, 2, 1, 1},
        {0xD3, 2, 0, 0, 1}, {0xD4, 1, 0, 0, 2}, {0xD5, 0, 1, 0, 2}, {0xD6, 0, 2, 0, 1},
        {0xD7, 2, 2, 1, 1}, {0xD8, 1, 1, 2, 2}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
    };
    // Bit 7 is the leftmost column: 0x18 sets columns 3 and 4 for a single line, 0x66 sets columns
    // 1, 2, 5 and 6 for a double one.
    const std::uint8_t column_bits[3] = {0x00, 0x18, 0x66}; // a row across a vertical line
    // Here bit 7 stands for row 0: 0x10 is row 3 for a single line, 0x28 is rows 2 and 4 for a
    // double one.
    const std::uint8_t row_bits[3] = {0x00, 0x10,
                                      0x28}; // a column across a horizontal one, row 0 the top bit
    for (const Piece& p : pieces) {
        SCOPED_TRACE(p.code);
        const std::uint8_t* g = font8x8_glyph(static_cast<unsigned char>(p.code));
        EXPECT_EQ(g[0], column_bits[p.up]);
        EXPECT_EQ(g[7], column_bits[p.down]);
        std::uint8_t left = 0, right = 0; // the edge columns, read top to bottom
        // Collects the outermost bit of each row into one byte. Eight shifts carry row 0 up to bit
        // 7, which gives the bit order that `row_bits` uses.
        for (int row = 0; row < 8; ++row) {
            left = std::uint8_t(left << 1 | (g[row] >> 7 & 1));
            right = std::uint8_t(right << 1 | (g[row] & 1));
        }
        EXPECT_EQ(left, row_bits[p.left]);
        EXPECT_EQ(right, row_bits[p.right]);
    }
}

TEST_F(EgaTest, DrawingOnTheHiddenPageLeavesTheShownPage) {
    setvisualpage(0);
    setactivepage(1);
    // The version is kept along with the pixels, since the shown page must not even be reported as
    // changed while the other one is drawn on.
    const std::uint64_t shown = test::pc().ega.version[0];
    setfillstyle(1, 4);
    bar(0, 0, 100, 100);
    setcolor(15);
    outtextxy(10, 200, "HIDDEN");
    line(0, 300, 639, 300);
    EXPECT_EQ(test::pc().ega.visual, 0);
    EXPECT_EQ(test::pc().ega.version[0], shown);
    EXPECT_EQ(nonblack(0), 0);
    EXPECT_TRUE(region_is(1, 0, 0, 100, 100, 4));
    EXPECT_TRUE(text_at(1, 10, 200, "HIDDEN", 15));
    EXPECT_EQ(getpixel(50, 50), 4); // the active page
    cleardevice();
    EXPECT_EQ(nonblack(1), 0);

    setactivepage(7); // no such page: the drawing stays on page 1
    setvisualpage(-1);
    EXPECT_EQ(test::pc().ega.active, 1);
    EXPECT_EQ(test::pc().ega.visual, 0);
}

TEST_F(EgaTest, EveryChangeOfAPageBumpsItsVersionAndOnlyItsOwn) {
    // The order of these entries matters, as they all draw on the same page with no reset between
    // them: the repeated bar needs the first one there, and the last `cleardevice` needs the page
    // the one before it left black.
    const struct {
        const char* name;
        void (*draw)();
        bool changes;
    } ops[] = {
        {"bar", [] { bar(0, 0, 5, 5); }, true},
        {"the same bar again", [] { bar(0, 0, 5, 5); }, false},
        {"rectangle", [] { rectangle(10, 10, 20, 20); }, true},
        {"line", [] { line(30, 30, 40, 35); }, true},
        {"text", [] { outtextxy(50, 50, "A"); }, true},
        {"a space", [] { outtextxy(60, 60, " "); }, false},
        {"polygon",
         [] {
             const int p[] = {100, 100, 120, 100, 110, 90};
             fillpoly(3, p);
         },
         true},
        {"pixel", [] { putpixel(200, 200, 9); }, true},
        {"drawing off the screen", [] { bar(-20, -20, -1, -1); }, false},
        {"cleardevice", [] { cleardevice(); }, true},
        {"cleardevice of a black page", [] { cleardevice(); }, false},
    };
    setactivepage(1);
    for (const auto& op : ops) {
        SCOPED_TRACE(op.name);
        const std::uint64_t v0 = test::pc().ega.version[0], v1 = test::pc().ega.version[1];
        op.draw();
        // The step is exactly one per call, also for a rectangle or polygon made of several edges,
        // and zero when no pixel changed.
        EXPECT_EQ(test::pc().ega.version[1], v1 + (op.changes ? 1 : 0));
        EXPECT_EQ(test::pc().ega.version[0], v0);
    }
}

// The reference for a filled polygon: a pixel is outline when `line` draws
// it along an edge, else interior when its centre lies inside by the
// even-odd rule, else untouched.
void expect_polygon(const std::vector<int>& p, int outline, int fill, int background) {
    // `p` holds x and y in turn, so there are half as many vertices. The three colours must differ
    // from one another, or the comparison and the count of filled pixels below could not tell the
    // parts apart.
    const int n = int(p.size() / 2);
    std::vector<std::uint8_t> edge(W * H);
    test::switch_on();
    setactivepage(1);
    setcolor(1);
    // The reference outline goes onto page 1 in colour 1, with `k` wrapping to 0 for the closing
    // edge. It relies on the real `line`, which other tests check against their own expectations.
    for (int i = 0; i < n; ++i) {
        const int k = (i + 1) % n;
        line(p[2 * i], p[2 * i + 1], p[2 * k], p[2 * k + 1]);
    }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            edge[y * W + x] = pixel(1, x, y) == 1;
    auto inside = [&](int x, int y) {
        bool in = false;
        for (int i = 0; i < n; ++i) {
            const int k = (i + 1) % n;
            const double ax = p[2 * i], ay = p[2 * i + 1], bx = p[2 * k], by = p[2 * k + 1];
            // Each edge that crosses row y to the right of x flips the answer. Taking > at both
            // ends counts a shared vertex once and skips horizontal edges, so the division is
            // never by zero. For (250, 330), (275, 330), (275, 280) in row 300 the crossings are
            // at 275 and 265: x 270 flips once and is inside, x 260 flips twice and is outside.
            if ((ay > y) != (by > y) && x < ax + (y - ay) * (bx - ax) / (by - ay)) in = !in;
        }
        return in;
    };
    setactivepage(0);
    setfillstyle(1, background);
    bar(0, 0, W - 1, H - 1);
    setcolor(outline);
    setfillstyle(1, fill);
    fillpoly(n, p.data());
    int wrong = 0, filled = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The outline is asked first because a pixel on an edge may also count as inside;
            // there the outline colour has to win over the fill.
            const int want = edge[y * W + x] ? outline : inside(x, y) ? fill : background;
            filled += want == fill;
            if (pixel(0, x, y) != want && wrong++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << pixel(0, x, y)
                              << ", expected " << want;
        }
    EXPECT_EQ(wrong, 0);
    // A shape whose expected picture had no interior would pass without testing the fill at all.
    EXPECT_GT(filled, 0);
}

TEST_F(EgaTest, FillpolyFillsTheInteriorAndOutlinesWithTheClosingEdge) {
    const struct {
        const char* name;
        std::vector<int> points;
    } shapes[] = {
        {"envelope attack", {250, 330, 275, 330, 275, 280}},
        {"envelope decay", {275, 330, 275, 280, 335, 305, 335, 330}},
        {"envelope release", {335, 305, 335, 330, 395, 330}},
        {"decay with sustain 0", {299, 330, 299, 280, 418, 330, 418, 330}},
        {"concave arrow", {100, 100, 200, 150, 100, 200, 130, 150}},
        {"crossing itself", {10, 10, 60, 60, 60, 10, 10, 60}},
        {"narrow sliver", {400, 10, 404, 10, 600, 200}},
        {"cut by the edges", {-50, 300, 700, 320, 600, 400}},
    };
    for (const auto& s : shapes) {
        SCOPED_TRACE(s.name);
        expect_polygon(s.points, 0, 10, 7);
    }

    // The closing edge from the last vertex back to the first is drawn.
    test::switch_on();
    setcolor(14);
    setfillstyle(1, 4);
    // The two edges given leave the slanted side open. The closing edge runs along x + y = 110, so
    // (55, 55) is on it, (80, 40) is beyond it, and the square up to (50, 50), with a sum of 100
    // at most, is inside.
    const int open_side[] = {10, 100, 10, 10, 100, 10};
    fillpoly(3, open_side);
    EXPECT_TRUE(region_is(0, 10, 100, 10, 100, 14));
    EXPECT_TRUE(region_is(0, 55, 55, 55, 55, 14)); // on the diagonal back to (10, 100)
    EXPECT_TRUE(region_is(0, 80, 40, 80, 40, 0));  // beyond it
    EXPECT_TRUE(region_is(0, 11, 11, 50, 50, 4));
}

TEST_F(EgaTest, FillpolyOnOneLineDrawsOnlyTheOutline) {
    const struct {
        const char* name;
        std::vector<int> points;
        int l, t, r, b; // where the outline is
    } shapes[] = {
        // The envelope with all four values 0 collapses like this.
        {"all on one point", {250, 330, 250, 330, 250, 330}, 250, 330, 250, 330},
        {"vertical", {250, 330, 250, 280, 250, 330, 250, 330}, 250, 280, 250, 330},
        {"horizontal", {418, 330, 418, 330, 537, 330}, 418, 330, 537, 330},
        {"two vertices", {20, 40, 90, 40}, 20, 40, 90, 40},
    };
    for (const auto& s : shapes) {
        SCOPED_TRACE(s.name);
        test::switch_on();
        setcolor(12);
        setfillstyle(1, 10);
        fillpoly(int(s.points.size() / 2), s.points.data());
        EXPECT_TRUE(region_is(0, s.l, s.t, s.r, s.b, 12));
        // The region is one pixel wide or high, so its area is the length of the outline; the
        // count shows that no fill pixel was added around it.
        EXPECT_EQ(nonblack(0), (s.r - s.l + 1) * (s.b - s.t + 1));
    }
    test::switch_on();
    setcolor(12);
    setfillstyle(1, 10);
    // All four points lie on y = x / 2, and the path turns back on itself. There is no inside, yet
    // rounding along a slanted line could leave pixels that look like one.
    const int slanted[] = {0, 0, 20, 10, 40, 20, 10, 5};
    fillpoly(4, slanted);
    setactivepage(1);
    // Draws the same edges with `line` on page 1, still in colour 12. The % 8 takes the fourth
    // edge back to the first point. The two pages are then compared by their number of outline
    // pixels.
    for (int i = 0; i < 4; ++i)
        line(slanted[2 * i], slanted[2 * i + 1], slanted[(2 * i + 2) % 8],
             slanted[(2 * i + 3) % 8]);
    setactivepage(0);
    EXPECT_EQ(count_color(0, 0, 0, W - 1, H - 1, 10), 0);
    EXPECT_EQ(count_color(0, 0, 0, W - 1, H - 1, 12), count_color(1, 0, 0, W - 1, H - 1, 12));
    const int outline = nonblack(0);
    // A count of zero, a negative count and a null list of points must each draw nothing, so the
    // number of coloured pixels stays.
    fillpoly(0, slanted);
    fillpoly(-3, slanted);
    fillpoly(3, nullptr);
    EXPECT_EQ(nonblack(0), outline);
}

TEST_F(EgaTest, InitgraphStartsTheModeWithBothPagesBlackAndWhiteDrawing) {
    // Moves the settings away from their starting values, and leaves page 1 both active and shown
    // at the time of the call, so that the checks after `initgraph` cannot pass just because
    // nothing had been altered.
    setactivepage(1);
    setvisualpage(1);
    setcolor(3);
    setfillstyle(0, 6);
    bar(0, 0, 10, 10);
    setactivepage(0);
    outtextxy(0, 0, "X");
    const std::uint64_t v0 = test::pc().ega.version[0], v1 = test::pc().ega.version[1];
    setactivepage(1);

    int driver = 3, mode = 1;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(graphresult(), 0);
    EXPECT_TRUE(test::pc().ega.graphics_on);
    EXPECT_EQ(nonblack(0) + nonblack(1), 0);
    // Both versions must rise above their earlier values. Restarting them at zero would make a
    // cleared page look older than, or the same as, one already seen.
    EXPECT_GT(test::pc().ega.version[0], v0);
    EXPECT_GT(test::pc().ega.version[1], v1);
    EXPECT_EQ(test::pc().ega.active, 0);
    EXPECT_EQ(test::pc().ega.visual, 0);
    EXPECT_EQ(test::pc().ega.color, 15);
    EXPECT_EQ(test::pc().ega.fill_color, 15);
    EXPECT_EQ(test::pc().ega.fill_pattern, 1);
    outtextxy(0, 0, "W");
    EXPECT_TRUE(text_at(0, 0, 0, "W", 15));

    restorecrtmode();
    EXPECT_FALSE(test::pc().ega.graphics_on);
    EXPECT_TRUE(headless_host().graphics_stopped);
}

// The display refused: a code for the program, and grapherrormsg gives the
// host's reason for it; nothing is written meanwhile. Borland's texts for the
// other codes.
TEST_F(EgaTest, InitgraphFailureLeavesACodeAndTheHostSaysWhy) {
    headless_host().fail_graphics = true;
    int driver = 3, mode = 1;
    // Standard error is captured just around the call, to show that the reason for the failure
    // waits for `grapherrormsg` and is not printed meanwhile.
    testing::internal::CaptureStderr();
    initgraph(&driver, &mode, "");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(graphresult(), -2);
    EXPECT_FALSE(test::pc().ega.graphics_on);
    EXPECT_EQ(err, "");
    EXPECT_STREQ(grapherrormsg(-2), "no display (headless test)");

    const struct {
        int driver, mode, result;
    } asks[] = {
        {0, 0, 0},   // detect finds the EGA in its 640 x 350 mode
        {3, 0, -10}, // the 640 x 200 mode is not built in
        {9, 1, -4},  // nor any other driver
    };
    headless_host().fail_graphics = false;
    for (const auto& a : asks) {
        SCOPED_TRACE(::testing::Message() << a.driver << ", " << a.mode);
        test::switch_on();
        // `initgraph` takes pointers to ints it may change, and the table is constant, so it gets
        // copies.
        int d = a.driver, m = a.mode;
        initgraph(&d, &m, "");
        EXPECT_EQ(graphresult(), a.result);
        EXPECT_EQ(test::pc().ega.graphics_on, a.result == 0);
    }
    EXPECT_STREQ(grapherrormsg(0), "No error");
    EXPECT_STREQ(grapherrormsg(-2), "Graphics hardware not detected"); // the host gave no reason
    EXPECT_STREQ(grapherrormsg(-4), "Invalid device driver file");
    EXPECT_STREQ(grapherrormsg(-10), "Invalid graphics mode for selected driver");
}

// Every colour and every glyph on the page, so the picture shows the font.
void draw_sample() {
    // Sixteen blocks of 40 pixels fill the width of 640 exactly; colour 15 ends at x 639.
    for (int c = 0; c < 16; ++c) {
        setfillstyle(1, c);
        bar(c * 40, 300, c * 40 + 39, 349);
    }
    for (int code = 32; code < 127; ++code) {
        const char text[2] = {char(code), 0};
        setcolor(1 + code % 15);
        outtextxy(8 + (code - 32) % 32 * 16, 20 + (code - 32) / 32 * 16, text);
    }
    setcolor(14);
    rectangle(0, 0, 639, 349);
}

TEST_F(EgaTest, PagePictureRoundTripsThroughAPalettePng) {
    test::TempDir dir("tw-ega");
    draw_sample();
    const std::string path = (dir / "page.png");
    std::string error;
    ASSERT_TRUE(write_page_png(test::pc().ega, 0, path.c_str(), error)) << error;
    EXPECT_TRUE(page_matches_png(0, path.c_str()));

    // A 16-colour palette picture: bit depth 4, colour type 3 in the header.
    std::ifstream in(path, std::ios::binary);
    // A PNG begins with an 8-byte signature, then the header chunk's 4-byte length and 4-byte
    // type. Width and height take bytes 16 to 23, which puts the bit depth at 24 and the colour
    // type at 25.
    std::vector<unsigned char> head(26);
    in.read(reinterpret_cast<char*>(head.data()), 26);
    EXPECT_EQ(head[24], 4);
    EXPECT_EQ(head[25], 3);
    // Only the picture stands in the directory: no temporary is left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);

    // Written again over the old picture, and a changed pixel is found.
    putpixel(123, 45, 13);
    EXPECT_FALSE(page_matches_png(0, path.c_str()));
    ASSERT_TRUE(write_page_png(test::pc().ega, 0, path.c_str(), error)) << error;
    EXPECT_TRUE(page_matches_png(0, path.c_str()));
    EXPECT_FALSE(page_matches_png(1, path.c_str()));
}

// An RGB screenshot (from the real window) maps to the nearest EGA colours.
TEST_F(EgaTest, RgbPictureReadsAsTheNearestEgaColours) {
    test::TempDir dir("tw-ega");
    const std::string path = (dir / "shot.png");
    std::vector<png_byte> rgb(W * H * 3);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const EgaRgb c = ega_palette[(x / 40) % 16];
            png_byte* p = &rgb[(y * W + x) * 3];
            // A little off, as scaling and colour handling leave it.
            p[0] = png_byte(c.r > 8 ? c.r - 8 : c.r + 8);
            // The shift goes down for values above 8 and up for the others, so it cannot wrap
            // around in a byte: 0 becomes 8 and 170 becomes 162.
            p[1] = png_byte(c.g > 8 ? c.g - 8 : c.g + 8);
            p[2] = c.b;
        }
    png_image image;
    // libpng's simplified interface wants the structure cleared and its version set before use;
    // its internal pointer must start as null.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = W;
    image.height = H;
    image.format = PNG_FORMAT_RGB;
    // The first 0 asks for no conversion to 8 bits, and the second is the row stride, where 0
    // means rows packed one after another, as `rgb` holds them.
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr));

    auto page = std::make_unique<std::uint8_t[][W]>(H);
    std::string error;
    ASSERT_TRUE(read_png_page(path.c_str(), page.get(), error)) << error;
    // One pixel from each 40-pixel bar is enough, since a bar has a single colour throughout.
    for (int x = 0; x < W; x += 40)
        EXPECT_EQ(page[100][x], (x / 40) % 16) << x;
}

TEST_F(EgaTest, PictureErrorsAreReportedNotFatal) {
    test::TempDir dir("tw-ega");
    std::string error;
    EXPECT_FALSE(write_page_png(test::pc().ega, 0, (dir / "no/such/dir/x.png").c_str(), error));
    EXPECT_NE(error.find("x.png"), std::string::npos) << error;
    // The pages are 0 and 1, so 2 is refused even though this path could be written.
    EXPECT_FALSE(write_page_png(test::pc().ega, 2, (dir / "x.png").c_str(), error));

    auto page = std::make_unique<std::uint8_t[][W]>(H);
    const std::string junk = (dir / "junk.png");
    // The stream is a temporary, destroyed at the end of this statement, so the text is flushed
    // and the file closed before it is read.
    std::ofstream(junk) << "not a picture at all";
    // Empties what the failed writes above left behind, so the text checked afterwards must come
    // from `read_png_page`.
    error.clear();
    EXPECT_FALSE(read_png_page(junk.c_str(), page.get(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(read_png_page((dir / "missing.png").c_str(), page.get(), error));

    // A picture of another size.
    const std::string small = (dir / "small.png");
    // A well-formed picture of 16 x 16, so the size is the one thing that can make reading it
    // fail, and the message must give the size wanted.
    std::vector<png_byte> px(16 * 16 * 3);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 16;
    image.height = 16;
    image.format = PNG_FORMAT_RGB;
    ASSERT_TRUE(png_image_write_to_file(&image, small.c_str(), 0, px.data(), 0, nullptr));
    EXPECT_FALSE(read_png_page(small.c_str(), page.get(), error));
    EXPECT_NE(error.find("640 x 350"), std::string::npos) << error;
    EXPECT_FALSE(page_matches_png(0, small.c_str()));
}

} // namespace
} // namespace tw
