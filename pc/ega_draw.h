// Pixel writing shared by the EGA's drawing operations: coordinates held in
// the range of the PC's 16-bit int, clipping at the screen's edges, and the
// changed rectangle (and version bump) of the page that an operation changed.
#pragma once

#include "pc/ega.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace tw::ega_draw {

// The PC passed coordinates as 16-bit ints; holding every argument to that
// range keeps all later arithmetic (differences, doubled errors, products of
// two differences in 64 bits) free of overflow for any int a caller passes.
inline int clamp_coord(int v) {
    return std::clamp(v, -32768, 32767);
}

// The colour number as the 16-colour mode stores it.
inline std::uint8_t pen(int color) {
    return std::uint8_t(color & 15);
}

// Eight pixels as one word: pixel i in byte i of memory.
inline std::uint64_t load8(const std::uint8_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// The first pixel of x0..x1 where rows a and b differ, or -1; eight at a time.
inline int first_difference(const std::uint8_t* a, const std::uint8_t* b, int x0, int x1) {
    int x = x0;
    if constexpr (std::endian::native == std::endian::little)
        for (; x + 7 <= x1; x += 8)
            if (const std::uint64_t d = load8(a + x) ^ load8(b + x))
                return x + std::countr_zero(d) / 8;
    for (; x <= x1; ++x)
        if (a[x] != b[x]) return x;
    return -1;
}

// The last pixel of x0..x1 where rows a and b differ, or -1; eight at a time.
inline int last_difference(const std::uint8_t* a, const std::uint8_t* b, int x0, int x1) {
    int x = x1;
    if constexpr (std::endian::native == std::endian::little)
        for (; x - 7 >= x0; x -= 8)
            if (const std::uint64_t d = load8(a + x - 7) ^ load8(b + x - 7))
                return x - std::countl_zero(d) / 8;
    for (; x >= x0; --x)
        if (a[x] != b[x]) return x;
    return -1;
}

// A page row all of colour c, to hold rows against.
inline const std::uint8_t* solid_row(std::uint8_t c) {
    static constexpr auto rows = [] {
        std::array<std::array<std::uint8_t, Ega::width>, 16> r{};
        for (int k = 0; k < 16; ++k)
            r[std::size_t(k)].fill(std::uint8_t(k));
        return r;
    }();
    return rows[c & 15].data();
}

// Writes clipped pixels to the active page for one drawing operation and,
// when any pixel changed, records the rectangle around the changed pixels
// once at the end.
struct PageWriter {
    Ega& ega;
    int page = ega.active;
    EgaRect changed{Ega::width, Ega::height, 0, 0}; // empty until a pixel changes

    explicit PageWriter(Ega& ega) : ega(ega) {}
    PageWriter(const PageWriter&) = delete;
    PageWriter& operator=(const PageWriter&) = delete;
    ~PageWriter() {
        if (changed.x0 < changed.x1) ega.mark_changed(page, changed);
    }

    void plot(int x, int y, std::uint8_t c) {
        if (x < 0 || y < 0 || x >= Ega::width || y >= Ega::height) return;
        std::uint8_t& p = ega.page[page][y][x];
        if (p == c) return;
        p = c;
        mark(x, x, y);
    }
    // Pixels x0..x1 of row y (x0 <= x1), clipped. Only the stretch from the
    // first to the last pixel of another colour is written, in one fill.
    void span(int y, int x0, int x1, std::uint8_t c) {
        if (y < 0 || y >= Ega::height) return;
        x0 = std::max(x0, 0);
        x1 = std::min(x1, Ega::width - 1);
        if (x0 > x1) return;
        std::uint8_t* row = ega.page[page][y];
        const std::uint8_t* solid = solid_row(c);
        const int first = first_difference(row, solid, x0, x1);
        if (first < 0) return;
        const int last = last_difference(row, solid, first, x1);
        std::memset(row + first, c, std::size_t(last - first + 1));
        mark(first, last, y);
    }
    // Row y of an 8-pixel glyph cell at x: the pixels whose bit is set in
    // `bits` (bit 7 leftmost) take colour c, the others keep theirs.
    void glyph_row(int x, int y, std::uint8_t bits, std::uint8_t c) {
        if (y < 0 || y >= Ega::height || bits == 0) return;
        if constexpr (std::endian::native == std::endian::little) {
            if (x >= 0 && x + 8 <= Ega::width) {
                std::uint8_t* p = ega.page[page][y] + x;
                const std::uint64_t old = load8(p);
                const std::uint64_t mask = lane_mask(bits);
                const std::uint64_t now = (old & ~mask) | (fill8(c) & mask);
                const std::uint64_t diff = old ^ now;
                if (diff == 0) return;
                std::memcpy(p, &now, 8);
                mark(x + std::countr_zero(diff) / 8, x + 7 - std::countl_zero(diff) / 8, y);
                return;
            }
        }
        for (int col = 0; col < 8; ++col)
            if ((bits >> (7 - col)) & 1) plot(x + col, y, c);
    }
    // Columns x0..x1 of row y changed.
    void mark(int x0, int x1, int y) {
        changed.x0 = std::min(changed.x0, x0), changed.x1 = std::max(changed.x1, x1 + 1);
        changed.y0 = std::min(changed.y0, y), changed.y1 = std::max(changed.y1, y + 1);
    }
    void line(int x1, int y1, int x2, int y2, std::uint8_t c);

    static constexpr std::uint64_t fill8(std::uint8_t c) { return 0x0101010101010101ull * c; }
    // The bytes of a little-endian word that stand for the set bits of a glyph row.
    static std::uint64_t lane_mask(std::uint8_t bits) {
        static constexpr std::array<std::uint64_t, 256> lanes = [] {
            std::array<std::uint64_t, 256> t{};
            for (int bits = 0; bits < 256; ++bits)
                for (int col = 0; col < 8; ++col)
                    if ((bits >> (7 - col)) & 1)
                        t[std::size_t(bits)] |= std::uint64_t(0xFF) << (8 * col);
            return t;
        }();
        return lanes[bits];
    }
};

} // namespace tw::ega_draw
