/*
 * Compares the pixels of an emulated EGA page with what a test expects and puts the difference
 * into the failure text. Both text checks run through one comparison driven by the font's glyph
 * bits; the rectangle functions clip first and then scan row by row; the picture check decodes a
 * PNG into a buffer the size of a page. Pages are read through a single accessor that checks
 * nothing, so each path validates the page number and keeps its coordinates on screen before using
 * it.
 */
#include "tests/support/screen.h"

#include "pc/ega.h"
#include "tests/support/pc_reset.h"
#include "tests/support/png_reader.h"

#include <algorithm>
#include <memory>
#include <sstream>

namespace tw::test {
namespace {

struct Rect {
    int l, t, r, b;
    // Both corners are inside, so l == r and t == b is one pixel, not an empty rectangle.
    bool empty() const { return l > r || t > b; }
};

// Corners in any order, clipped to the screen.
Rect clipped(int l, int t, int r, int b) {
    // Sorting has to come before clipping: a rectangle wholly off screen then ends up inverted,
    // which empty() recognises. On a page 640 wide, l = 700 and r = 710 become l = 700 and r =
    // 639.
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    return {std::max(l, 0), std::max(t, 0), std::min(r, Ega::width - 1),
            std::min(b, Ega::height - 1)};
}

// Takes long so that a position is tested before it is narrowed to int for pixel().
bool on_screen(long x, long y) {
    return x >= 0 && y >= 0 && x < Ega::width && y < Ega::height;
}

// Indexes page, then row, then column with no bounds check; callers must have checked all three.
int pixel(int page, int x, int y) {
    return test::pc().ega.page[page][y][x];
}

// '#' for the colour of interest, '.' for the background, a hexadecimal
// digit for any other colour, ' ' outside the screen.
char art(int v, int color, int background) {
    // A negative value is the caller's mark for a position off the screen. The text colour is
    // tested before the background, so if both are equal the pixel shows as '#'.
    if (v < 0) return ' ';
    if (v == color) return '#';
    if (v == background) return '.';
    return "0123456789abcdef"[v & 15];
}

// Each glyph row is one byte with its leftmost pixel in bit 7, so dx = 0 shifts by 7. dx and dy
// must be 0 to 7.
bool glyph_bit(unsigned char ch, int dx, int dy) {
    return (font8x8_glyph(ch)[dy] >> (7 - dx)) & 1;
}

// Screen x of column dx of the cells of a text at x, without overflow.
long cell_x(int x, int dx) {
    return long(x) + dx;
}

::testing::AssertionResult bad_page(int page) {
    return ::testing::AssertionFailure() << "page " << page << " does not exist (0 or 1)";
}

// The cells of `text` at (x, y): one line per row, `expected` glyph pixels as
// '#', others '.'; the actual ones through art().
std::string cells_art(int page, int x, int y, const char* text, int color, int background,
                      bool expected) {
    const int n = int(std::char_traits<char>::length(text));
    std::string out;
    for (int dy = 0; dy < 8; ++dy) {
        out += "  ";
        for (int dx = 0; dx < 8 * n; ++dx) {
            // dx runs across the whole text: dx = 19 is column 3 of the character at index 2.
            const unsigned char ch = static_cast<unsigned char>(text[dx / 8]);
            const long px = cell_x(x, dx), py = long(y) + dy;
            if (expected)
                out += glyph_bit(ch, dx % 8, dy) ? '#' : '.';
            else
                out +=
                    art(on_screen(px, py) ? pixel(page, int(px), int(py)) : -1, color, background);
        }
        out += '\n';
    }
    return out;
}

// Compares the cells; `strict` also requires the background elsewhere.
::testing::AssertionResult compare_text(int page, int x, int y, const char* text, int color,
                                        int background, bool strict) {
    if (page != 0 && page != 1) return bad_page(page);
    if (text == nullptr || *text == 0) return ::testing::AssertionFailure() << "empty text";
    const int n = int(std::char_traits<char>::length(text));
    int compared = 0, wrong = 0;
    for (int i = 0; i < n; ++i) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        for (int dy = 0; dy < 8; ++dy)
            for (int dx = 0; dx < 8; ++dx) {
                const long px = cell_x(x, 8 * i + dx), py = long(y) + dy;
                // Pixels off the screen are skipped, so text cut by an edge is judged by its
                // visible part.
                if (!on_screen(px, py)) continue;
                const bool ink = glyph_bit(ch, dx, dy);
                if (!ink && !strict) continue;
                ++compared;
                if (pixel(page, int(px), int(py)) != (ink ? color : background)) ++wrong;
            }
    }
    // With nothing compared, `wrong` is still 0 and the check would pass without having looked at
    // a pixel.
    if (compared == 0)
        return ::testing::AssertionFailure()
               << "\"" << text << "\" at (" << x << ", " << y << ") lies outside the screen";
    if (wrong == 0) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    failure << wrong << " pixel(s) differ for \"" << text << "\" at (" << x << ", " << y
            << ") on page " << page << " in colour " << color;
    if (strict) failure << " on " << background;
    // The first picture comes from the font alone, the second from the page, in the same layout so
    // that rows can be matched by eye. Without `strict`, the background only decides which colour
    // is drawn as '.'.
    failure << "\nexpected glyph pixels ('#' = colour " << color;
    if (strict) failure << ", '.' = " << background;
    failure << "):\n"
            << cells_art(page, x, y, text, color, background, true) << "actual ('#' = colour "
            << color << ", '.' = " << background << ", other colours as hex digits):\n"
            << cells_art(page, x, y, text, color, background, false);
    return failure;
}

} // namespace

::testing::AssertionResult text_at(int page, int x, int y, const char* text, int color,
                                   int background) {
    return compare_text(page, x, y, text, color, background, true);
}

::testing::AssertionResult text_over(int page, int x, int y, const char* text, int color) {
    // The background of the art is whatever is most likely under the text:
    // black, unless the text colour is black itself.
    return compare_text(page, x, y, text, color, color == 0 ? 15 : 0, false);
}

::testing::AssertionResult region_is(int page, int l, int t, int r, int b, int color) {
    if (page != 0 && page != 1) return bad_page(page);
    const Rect c = clipped(l, t, r, b);
    // An empty rectangle would skip the loops below and pass.
    if (c.empty())
        return ::testing::AssertionFailure() << "region (" << l << ", " << t << ")-(" << r << ", "
                                             << b << ") lies outside the screen";
    // Scanning by rows makes the reported pixel the leftmost one in the topmost wrong row.
    // count_color() gets the unclipped corners but clips them the same way, so its count and the
    // total cover the same pixels.
    for (int y = c.t; y <= c.b; ++y)
        for (int x = c.l; x <= c.r; ++x)
            if (pixel(page, x, y) != color)
                return ::testing::AssertionFailure()
                       << "region (" << l << ", " << t << ")-(" << r << ", " << b << ") on page "
                       << page << " should be colour " << color << ": pixel (" << x << ", " << y
                       << ") is colour " << pixel(page, x, y) << " ("
                       << count_color(page, l, t, r, b, color) << " of "
                       << (c.r - c.l + 1) * (c.b - c.t + 1) << " pixels are " << color << ")";
    return ::testing::AssertionSuccess();
}

int count_color(int page, int l, int t, int r, int b, int color) {
    // A page that does not exist gives 0, as does a rectangle off the screen, so a test expecting
    // 0 cannot tell these from a missing colour.
    if (page != 0 && page != 1) return 0;
    const Rect c = clipped(l, t, r, b);
    int n = 0;
    for (int y = c.t; y <= c.b; ++y)
        for (int x = c.l; x <= c.r; ++x)
            n += pixel(page, x, y) == color;
    return n;
}

std::string ascii_region(int page, int l, int t, int r, int b) {
    if (page != 0 && page != 1) return "(no page " + std::to_string(page) + ")\n";
    const Rect c = clipped(l, t, r, b);
    std::string out;
    // Clipped columns are dropped, not padded: with l = -3 the first character of a line is column
    // 0.
    for (int y = c.t; y <= c.b; ++y) {
        for (int x = c.l; x <= c.r; ++x)
            out += art(pixel(page, x, y), 15, 0);
        out += '\n';
    }
    return out;
}

::testing::AssertionResult page_matches_png(int page, const char* path) {
    if (page != 0 && page != 1) return bad_page(page);
    // One byte per pixel, indexed [y][x] like the page, and on the heap because a whole page is
    // large for the stack.
    auto want = std::make_unique<std::uint8_t[][Ega::width]>(Ega::height);
    std::string error;
    if (!read_png_page(path, want.get(), error))
        return ::testing::AssertionFailure() << "cannot read " << path << ": " << error;
    // fx and fy are set only at the first mismatch, when `differ` is still 0 before its increment.
    int differ = 0, fx = -1, fy = -1;
    for (int y = 0; y < Ega::height; ++y)
        for (int x = 0; x < Ega::width; ++x)
            if (pixel(page, x, y) != want[y][x] && differ++ == 0) fx = x, fy = y;
    // Returning here keeps fx and fy from being used as indexes below while they are still -1.
    if (differ == 0) return ::testing::AssertionSuccess();
    // The picture's value is cast to int because a stream would print a std::uint8_t as a
    // character.
    return ::testing::AssertionFailure()
           << "page " << page << " differs from " << path << " in " << differ
           << " pixel(s); the first is (" << fx << ", " << fy << "): colour " << pixel(page, fx, fy)
           << ", the picture has " << int(want[fy][fx]);
}

} // namespace tw::test
