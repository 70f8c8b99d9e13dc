/*
 * Compares the EGA page with a private copy of the colour numbers last shown and turns the
 * differences into rectangles. Both methods of the class write that copy: one overwrites it whole,
 * the other clips a changed rectangle, compares it band by band and brings the copy up to date as
 * it goes. On little-endian machines eight pixels are compared at once; elsewhere a row-by-row
 * search yields a single box.
 */
#include "host/window/shown_page.h"

#include "pc/ega_draw.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tw {

namespace {

constexpr int words = Ega::width / 8; // eight pixels a word

EgaRect unite(const EgaRect& a, const EgaRect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// The lanes (bytes) of word w that lie in columns x0..x1.
std::uint64_t lanes_inside(int w, int x0, int x1) {
    // Both ends are inclusive. For w = 1 and columns 10..12, from is 2 and to is 4, so the result
    // is 0xFFFFFF0000.
    const int from = std::max(x0 - 8 * w, 0), to = std::min(x1 - 8 * w, 7);
    if (from > to) return 0;
    // A full word is a case of its own because shifting a 64-bit value by 64 is undefined.
    const std::uint64_t upto = to == 7 ? ~0ull : (1ull << (8 * (to + 1))) - 1;
    return upto & ~((1ull << (8 * from)) - 1);
}

} // namespace

void ShownPage::take_all(const Ega& ega, int page) {
    std::memcpy(px_.data(), ega.page[page == 1 ? 1 : 0], px_.size());
}

void ShownPage::take_changes(const Ega& ega, int page, const EgaRect& r,
                             std::vector<EgaRect>& out) {
    const std::uint8_t(*src)[Ega::width] = ega.page[page == 1 ? 1 : 0];
    // x1 becomes the last column, inclusive, while y1 stays one past the last row.
    const int x0 = std::max(r.x0, 0), x1 = std::min(r.x1, Ega::width) - 1;
    const int y0 = std::max(r.y0, 0), y1 = std::min(r.y1, Ega::height);
    if (x0 > x1 || y0 >= y1) return;
    const std::size_t first_out = out.size();
    // Starts inside out, so that the first unite gives exactly the first difference.
    EgaRect all{Ega::width, Ega::height, 0, 0}; // around every difference
    for (int top = y0; top < y1; top += band_rows) {
        const int bottom = std::min(top + band_rows, y1);
        if constexpr (std::endian::native == std::endian::little) {
            // Per word of the band: the lanes that differ in any row, and the
            // first and last row where it differs.
            std::uint64_t differs[words] = {};
            // Left unset; an entry holds a row only where differs is nonzero.
            int first_row[words], last_row[words];
            const int w0 = x0 / 8, w1 = x1 / 8;
            for (int y = top; y < bottom; ++y) {
                const std::uint8_t* now = src[y];
                const std::uint8_t* shown = px_.data() + std::size_t(y) * Ega::width;
                for (int w = w0; w <= w1; ++w) {
                    std::uint64_t d = ega_draw::load8(now + 8 * w) ^ ega_draw::load8(shown + 8 * w);
                    if (w == w0 || w == w1) d &= lanes_inside(w, x0, x1);
                    if (!d) continue;
                    if (!differs[w]) first_row[w] = y;
                    differs[w] |= d;
                    last_row[w] = y;
                }
            }
            // Stretches of differing words, one clean word between them at least.
            for (int w = w0; w <= w1; ++w) {
                if (!differs[w]) continue;
                // In little-endian order the lowest byte is the leftmost pixel, so trailing zero
                // bits / 8 count the equal columns before the first difference.
                EgaRect s{8 * w + std::countr_zero(differs[w]) / 8, first_row[w], 0,
                          last_row[w] + 1};
                int last = w;
                // The limit moves along with last: if words 3, 4 and 6 differ, 3 and 4 join and 6
                // starts a new stretch.
                for (int k = w + 1; k <= w1 && k <= last + 1; ++k)
                    if (differs[k]) {
                        last = k;
                        s.y0 = std::min(s.y0, first_row[k]);
                        s.y1 = std::max(s.y1, last_row[k] + 1);
                    }
                s.x1 = 8 * last + 8 - std::countl_zero(differs[last]) / 8;
                out.push_back(s);
                all = unite(all, s);
                w = last;
            }
        } else {
            for (int y = top; y < bottom; ++y) {
                const std::uint8_t* shown = px_.data() + std::size_t(y) * Ega::width;
                const int first = ega_draw::first_difference(src[y], shown, x0, x1);
                if (first < 0) continue;
                const int last = ega_draw::last_difference(src[y], shown, first, x1);
                all = unite(all, {first, y, last + 1, y + 1});
            }
        }
        // Only after the band is compared, or its differences would be lost.
        for (int y = top; y < bottom; ++y)
            std::memcpy(px_.data() + std::size_t(y) * Ega::width + x0, src[y] + x0,
                        std::size_t(x1 - x0 + 1));
    }
    if (all.x0 >= all.x1) return;
    // Too many pieces cost the window system more than the pixels they spare.
    if (out.size() - first_out > std::size_t(max_rects) || out.size() == first_out) {
        // Rectangles the caller already had in out stay.
        out.resize(first_out);
        out.push_back(all);
    }
}

} // namespace tw
