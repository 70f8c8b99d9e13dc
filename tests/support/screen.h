// Pixel checks of the EGA pages for tests: text drawn with the built-in font,
// solid regions, colour counts, whole pages against reference pictures.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace tw::test {

// The cells of `text` at (x, y) show exactly its glyphs in `color` and every
// other pixel of those cells is `background`. On failure the message shows
// the expected and the actual cells as ASCII art.
::testing::AssertionResult text_at(int page, int x, int y, const char* text, int color,
                                   int background = 0);

// Every glyph pixel of `text` at (x, y) has `color`; the other pixels of the
// cells are not looked at (text drawn over something else).
::testing::AssertionResult text_over(int page, int x, int y, const char* text, int color);

// Every pixel of the rectangle (both corners included, clipped to the
// screen) has `color`; on failure names the first pixel that differs.
::testing::AssertionResult region_is(int page, int l, int t, int r, int b, int color);

// Pixels of the rectangle (both corners included, clipped) that have `color`.
int count_color(int page, int l, int t, int r, int b, int color);

// The rectangle as ASCII art, one line per row: '.' for 0, '#' for 15, the
// hexadecimal digit 1-9, a-e for the other colours.
std::string ascii_region(int page, int l, int t, int r, int b);

// The page equals a 640 x 350 PNG (palette or RGB); on mismatch reports the
// number of differing pixels and the first of them.
::testing::AssertionResult page_matches_png(int page, const char* path);

} // namespace tw::test
