// The window's picture of the EGA page without a window: the changed
// rectangles a present redraws give the same pixels as a full repaint, the
// picture's shape and factors for a screen, and the sharp exact-4:3 scaling.
#include "host/window/picture.h"
#include "host/window/shown_page.h"
#include "pc/ega.h"
#include "tests/support/pc_reset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace tw {
namespace {

// Colours far apart in every channel, so that a wrong colour number shows.
constexpr std::uint32_t test_colours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

struct Window {
    int w, h;
    std::vector<std::uint32_t> pixels;
    Window(int w_, int h_) : w(w_), h(h_), pixels(std::size_t(w_) * h_, 0x123456) {}
    int pitch() const { return w * 4; }
};

Picture make_picture(const PictureLayout& l) {
    Picture p;
    p.set_palette(test_colours);
    p.set_layout(l);
    return p;
}

// What a present does with the visible page's changes; with `shown`, only
// the pixels that differ from what the window shows are drawn.
void present(const Picture& p, Window& win, int& shown_page, ShownPage* shown = nullptr) {
    const int page = test::pc().ega.visual;
    bool whole = false;
    EgaDamage d = test::pc().ega.take_damage(page, whole);
    if (whole || page != shown_page) {
        p.draw_all(test::pc().ega, page, win.pixels.data(), win.pitch());
        if (shown) shown->take_all(test::pc().ega, page);
    } else {
        std::vector<EgaRect> rects(d.rect, d.rect + d.count);
        if (shown) {
            rects.clear();
            for (int i = 0; i < d.count; ++i)
                shown->take_changes(test::pc().ega, page, d.rect[i], rects);
        }
        for (const EgaRect& r : rects)
            p.draw(test::pc().ega, page, r, win.pixels.data(), win.pitch());
    }
    shown_page = page;
}

struct Script {
    const char* what;
    std::function<void()> draw;
};

void text_rows(int colour) {
    setcolor(colour);
    for (int y = 0; y < Ega::height; y += 37)
        outtextxy(3, y, "F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 PATCH A11 VCF CUTOFF 127 ENV");
}

// The envelope box cleared, as the graph is drawn, and a triangle filled in
// it from its lower left corner to a right edge at x = right.
void triangle_in_a_cleared_box(int right) {
    setfillstyle(1, 0);
    bar(250, 280, 550, 330);
    setfillstyle(1, 10);
    setcolor(0);
    const int pts[] = {250, 330, right, 330, right, 280};
    fillpoly(3, pts);
}

// A box cleared with bar(x0, y0, x1, y1), and single pixels put in it.
struct Dot {
    int x, y, colour;
};
void dots_in_a_cleared_box(int x0, int y0, int x1, int y1, std::initializer_list<Dot> dots) {
    setfillstyle(1, 0);
    bar(x0, y0, x1, y1);
    for (const Dot& d : dots)
        putpixel(d.x, d.y, d.colour);
}

const Script scripts[] = {
    {"pixels in the four corners and along the edges",
     [] {
         putpixel(0, 0, 14), putpixel(639, 0, 13), putpixel(0, 349, 12), putpixel(639, 349, 11);
         setcolor(9);
         line(0, 0, 639, 0);
         line(639, 0, 639, 349);
         line(0, 349, 0, 0);
     }},
    {"text cut off at the right and bottom edges",
     [] {
         setcolor(15);
         outtextxy(610, 100, "EDGE");
         outtextxy(100, 345, "BOTTOM");
         outtextxy(-4, 200, "LEFT");
     }},
    {"overlapping bars",
     [] {
         setfillstyle(1, 4);
         bar(100, 100, 300, 200);
         setfillstyle(1, 2);
         bar(250, 150, 400, 250);
         setfillstyle(1, 1);
         bar(120, 120, 140, 140);
     }},
    {"more separate changes than rectangles are kept",
     [] {
         for (int k = 0; k < 3 * EgaDamage::max_rects; ++k)
             putpixel(17 + 26 * k, 5 + 14 * k, k & 15);
     }},
    {"a drawing that changes nothing",
     [] {
         setcolor(0);
         line(500, 300, 600, 340);
     }},
    {"a polygon and a rectangle",
     [] {
         setfillstyle(1, 6);
         setcolor(14);
         const int pts[] = {320, 20, 630, 180, 400, 340, 20, 300};
         fillpoly(4, pts);
         rectangle(30, 30, 610, 320);
     }},
    {"a page flip, drawn on the hidden page first",
     [] {
         setactivepage(1);
         text_rows(10);
         setvisualpage(1);
     }},
    {"back to page 0 after changing it while hidden",
     [] {
         setactivepage(0);
         setfillstyle(1, 5);
         bar(0, 0, 639, 20);
         setvisualpage(0);
     }},
    {"a change made straight into the page memory",
     [] {
         test::pc().ega.page[0][200][300] = 9;
         ++test::pc().ega.version[0];
     }},
    {"the screen cleared", [] { cleardevice(); }},
    {"a box cleared and filled as it was, and a shape in it moved by a pixel",
     [] {
         triangle_in_a_cleared_box(275);
         triangle_in_a_cleared_box(275);
         triangle_in_a_cleared_box(276);
     }},
};

class PictureDamage : public ::testing::TestWithParam<PictureLayout> {
  protected:
    void SetUp() override {
        test::reset_pc();
        int driver = 0, mode = 0;
        initgraph(&driver, &mode, "");
        text_rows(7);
    }
};

// After each script the picture kept up to date by changed rectangles equals
// the picture drawn in full, pixel for pixel, bars around it included.
// So it does when the rectangles are first held against what the window shows.
TEST_P(PictureDamage, ChangedRectanglesGiveTheSamePixelsAsAFullRepaint) {
    const PictureLayout l = GetParam();
    Picture p = make_picture(l);
    for (bool held : {false, true}) {
        SCOPED_TRACE(held ? "held against what is shown" : "as recorded");
        test::reset_pc();
        int driver = 0, mode = 0;
        initgraph(&driver, &mode, "");
        text_rows(7);
        ShownPage shown_page;
        ShownPage* held_against = held ? &shown_page : nullptr;
        Window kept(l.window_w, l.window_h);
        int shown = -1;
        present(p, kept, shown, held_against);
        for (const Script& s : scripts) {
            SCOPED_TRACE(s.what);
            s.draw();
            present(p, kept, shown, held_against);
            Window full(l.window_w, l.window_h);
            p.draw_all(test::pc().ega, test::pc().ega.visual, full.pixels.data(), full.pitch());
            ASSERT_EQ(kept.pixels, full.pixels);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PictureDamage,
                         ::testing::Values(whole_layout(1280, 1050), whole_layout(1400, 1100),
                                           whole_layout(640, 350), exact_layout(1000, 700),
                                           exact_layout(1280, 960)));

// Held against what the window shows, a changed rectangle shrinks to the
// pixels that differ, whatever the drawing touched on the way; a shape moved
// by a pixel comes as pieces along its edges, far smaller than its box.
TEST(PictureDamageRects, HeldAgainstTheShownPageOnlyThePixelsThatDifferRemain) {
    const struct {
        const char* what;
        void (*draw)();
        EgaRect want;               // around all that is sent; empty: nothing
        long most_pixels = 0;       // the pieces' area at most (0: their box's)
        bool on_a_triangle = false; // drawn over a triangle already shown
    } cases[] = {
        {"a bar drawn and cleared again",
         [] {
             setfillstyle(1, 12);
             bar(100, 100, 200, 150);
             setfillstyle(1, 0);
             bar(100, 100, 200, 150);
         },
         {}},
        {"two pixels of a cleared and refilled box",
         [] {
             dots_in_a_cleared_box(250, 280, 550, 330, {{253, 301, 10}, {417, 290, 11}});
         },
         {253, 290, 418, 302}},
        {"one pixel at the page's last corner",
         [] {
             dots_in_a_cleared_box(600, 300, 639, 349, {{639, 349, 3}});
         },
         {639, 349, 640, 350}},
        {"one pixel at a word's first and one at another's last column",
         [] {
             dots_in_a_cleared_box(0, 10, 639, 10, {{8, 10, 5}, {31, 10, 5}});
         },
         {8, 10, 32, 11}},
        {"a triangle filled again one pixel to the right",
         [] { triangle_in_a_cleared_box(401); },
         // Only where the long edge's pixels fall otherwise, and the old right edge.
         {327, 281, 401, 330},
         74L * 49 / 2,
         true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        test::reset_pc();
        if (k.on_a_triangle) triangle_in_a_cleared_box(400);
        ShownPage shown;
        shown.take_all(test::pc().ega, 0);
        bool whole = false;
        test::pc().ega.take_damage(0, whole);
        k.draw();
        const EgaDamage d = test::pc().ega.take_damage(0, whole);
        std::vector<EgaRect> pieces;
        for (int i = 0; i < d.count; ++i)
            shown.take_changes(test::pc().ega, 0, d.rect[i], pieces);
        EgaRect got{Ega::width, Ega::height, 0, 0}; // around all pieces
        long pixels = 0;
        for (const EgaRect& r : pieces) {
            ASSERT_LT(r.x0, r.x1);
            ASSERT_LT(r.y0, r.y1);
            got = {std::min(got.x0, r.x0), std::min(got.y0, r.y0), std::max(got.x1, r.x1),
                   std::max(got.y1, r.y1)};
            pixels += long(r.x1 - r.x0) * (r.y1 - r.y0);
        }
        if (got.x0 >= got.x1) got = {};
        EXPECT_EQ(got.x0, k.want.x0);
        EXPECT_EQ(got.y0, k.want.y0);
        EXPECT_EQ(got.x1, k.want.x1);
        EXPECT_EQ(got.y1, k.want.y1);
        if (k.most_pixels > 0) {
            EXPECT_LE(pixels, k.most_pixels);
        }
        // Taken: the same rectangles again find nothing new.
        pieces.clear();
        for (int i = 0; i < d.count; ++i)
            shown.take_changes(test::pc().ega, 0, d.rect[i], pieces);
        EXPECT_TRUE(pieces.empty());
    }
}

TEST(PictureDamageRects, OverlappingAndTouchingChangesMergeAndAllAreCovered) {
    test::switch_on();
    test::pc().ega.mark_changed(0, {10, 10, 20, 20});
    test::pc().ega.mark_changed(0, {15, 15, 30, 30}); // overlaps the first
    test::pc().ega.mark_changed(0, {30, 10, 40, 12}); // touches the union's right edge
    test::pc().ega.mark_changed(0, {100, 100, 110, 110});
    test::pc().ega.mark_changed(0, {-5, 340, 5, 400}); // clipped to the page
    test::pc().ega.mark_changed(0, {700, 0, 800, 10}); // outside the page: nothing
    bool whole = true;
    EgaDamage d = test::pc().ega.take_damage(0, whole);
    EXPECT_FALSE(whole);
    ASSERT_EQ(d.count, 3);
    auto has = [&](EgaRect r) {
        for (int i = 0; i < d.count; ++i)
            if (d.rect[i].x0 == r.x0 && d.rect[i].y0 == r.y0 && d.rect[i].x1 == r.x1 &&
                d.rect[i].y1 == r.y1)
                return true;
        return false;
    };
    EXPECT_TRUE(has({10, 10, 40, 30}));
    EXPECT_TRUE(has({100, 100, 110, 110}));
    EXPECT_TRUE(has({0, 340, 5, 350}));
    // Taken: nothing left, and page 1 was never touched.
    EXPECT_EQ(test::pc().ega.take_damage(0, whole).count, 0);
    EXPECT_FALSE(whole);
    EXPECT_EQ(test::pc().ega.take_damage(1, whole).count, 0);
    EXPECT_FALSE(whole);
}

double shape(const WholeFactors& f) {
    return double(Ega::width * f.sx) / (Ega::height * f.sy);
}

TEST(PictureLayoutTest, WholeFactorsFitTheScreenAtTheShapeNearestFourToThree) {
    const struct {
        int w, h;
        WholeFactors want;
    } screens[] = {
        {640, 350, {1, 1}},   // only the page itself fits
        {639, 480, {1, 1}},   // nothing fits: the page at 1 x 1
        {1280, 1024, {2, 2}}, // 1280 x 700 (1.83) is nearer 4:3 than 640 x 700 (0.91)
        {1920, 1080, {2, 3}}, // 1280 x 1050: 1.22
        {2560, 1440, {3, 4}}, // 1920 x 1400: 1.37
        {3840, 2160, {3, 4}}, // 1920 x 1400 still the nearest
        {1280, 1050, {2, 3}}, // the exact size of the picture
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        WholeFactors f = whole_factors(s.w, s.h);
        EXPECT_EQ(f.sx, s.want.sx);
        EXPECT_EQ(f.sy, s.want.sy);
        if (s.w >= 1920 && s.h >= 1080) {
            EXPECT_LT(std::fabs(shape(f) / (4.0 / 3.0) - 1), 0.10);
        }
    }
    // Letterboxed: centred in a larger window.
    PictureLayout l = whole_layout(1300, 1100);
    EXPECT_EQ(l.w, 1280);
    EXPECT_EQ(l.h, 1050);
    EXPECT_EQ(l.x, 10);
    EXPECT_EQ(l.y, 25);
    PictureLayout e = exact_layout(1000, 700);
    EXPECT_EQ(e.w * 3, e.h * 4);
    EXPECT_LE(e.w, 1000);
    EXPECT_LE(e.h, 700);
    EXPECT_TRUE(e.w > 1000 - 8 || e.h > 700 - 8) << e.w << " x " << e.h;
}

// Exactly 4:3 at sizes that are no whole multiples. Page columns (rows) in
// red, green and blue in turn show which page pixels each window pixel mixes:
// one, or two neighbours; never two window pixels side by side blending the
// same two page pixels; every page column and row shown, in order.
TEST(PictureLayoutTest, ExactShapeIsSharpWithAtMostOneBlendedColumnOrRowBetweenPixels) {
    constexpr std::uint8_t rgb[3] = {4, 2, 1}; // red, green, blue
    auto channel = [](std::uint32_t c, int k) { return (c >> (16 - 8 * k)) & 0xFF; };
    for (bool down : {false, true}) {
        test::switch_on();
        for (int y = 0; y < Ega::height; ++y)
            for (int x = 0; x < Ega::width; ++x)
                test::pc().ega.page[0][y][x] = rgb[(down ? y : x) % 3];
        for (const PictureLayout& l :
             {exact_layout(1000, 750), exact_layout(1700, 1100), exact_layout(640, 480)}) {
            SCOPED_TRACE(std::to_string(l.w) + " x " + std::to_string(l.h) +
                         (down ? ", rows" : ", columns"));
            Picture p = make_picture(l);
            Window win(l.window_w, l.window_h);
            p.draw_all(test::pc().ega, 0, win.pixels.data(), win.pitch());
            const int n = down ? l.h : l.w, pixels = down ? Ega::height : Ega::width;
            // The page column (row) reached. A blend of it and the next one moves
            // on, so a second blend of the same two shows the colour before: out of order.
            int shown = 0;
            for (int i = 0; i < n; ++i) {
                int x = down ? l.w / 2 : i, y = down ? i : l.h / 2;
                std::uint32_t c = win.pixels[std::size_t(l.y + y) * win.w + l.x + x];
                bool now = channel(c, shown % 3) != 0, next = channel(c, (shown + 1) % 3) != 0;
                bool before = channel(c, (shown + 2) % 3) != 0;
                ASSERT_FALSE(before || (!now && !next))
                    << "a second blend of one edge, or a pixel skipped, at " << i;
                if (next) ++shown;
            }
            EXPECT_EQ(shown, pixels - 1);
        }
    }
}

} // namespace
} // namespace tw
