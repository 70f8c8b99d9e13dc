// What the screen tests share: a freshly started PC with graphics on, the
// start-up draw of the patch screen, and whole-page snapshots.
#pragma once

#include "core/state.h"
#include "display/display.h"
#include "panel/panel.h"
#include "pc/pc.h"
#include "tests/support/headless_host.h"
#include "tests/support/pc_reset.h"
#include "tests/support/screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace tw::test {

class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tw::test::reset_pc();
        int driver = 3, gmode = 1;
        initgraph(&driver, &gmode, "");
        ASSERT_EQ(graphresult(), 0);
    }

    // The main loop's start-up draw.
    static void first_screen() {
        setvisualpage(0);
        getpatch();
    }
};

// How many pixels the glyphs of `text` set.
inline int glyph_pixels(const char* text) {
    int n = 0;
    for (; *text; ++text)
        for (int dy = 0; dy < 8; ++dy)
            for (int bits = font8x8_glyph(static_cast<unsigned char>(*text))[dy]; bits; bits >>= 1)
                n += bits & 1;
    return n;
}

// A copy of one page's pixels.
inline std::vector<std::uint8_t> snapshot(int page) {
    const auto* p = &test::pc().ega.page[page][0][0];
    return std::vector<std::uint8_t>(p, p + Ega::width * Ega::height);
}

struct Box {
    int l, t, r, b; // both corners included
    bool holds(int x, int y) const { return x >= l && x <= r && y >= t && y <= b; }
};

// The page equals the snapshot everywhere outside the boxes.
inline ::testing::AssertionResult unchanged_outside(const std::vector<std::uint8_t>& before,
                                                    int page, std::vector<Box> boxes) {
    int differ = 0, fx = -1, fy = -1;
    for (int y = 0; y < Ega::height; ++y)
        for (int x = 0; x < Ega::width; ++x) {
            bool skip = false;
            for (const Box& box : boxes)
                skip = skip || box.holds(x, y);
            if (skip) continue;
            if (test::pc().ega.page[page][y][x] != before[y * Ega::width + x] && differ++ == 0)
                fx = x, fy = y;
        }
    if (differ == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << differ << " pixel(s) of page " << page
           << " changed where nothing should; the first is (" << fx << ", " << fy << "), was "
           << int(before[fy * Ega::width + fx]) << ", now "
           << int(test::pc().ega.page[page][fy][fx]);
}

inline ::testing::AssertionResult unchanged(const std::vector<std::uint8_t>& before, int page) {
    return unchanged_outside(before, page, {});
}

} // namespace tw::test
