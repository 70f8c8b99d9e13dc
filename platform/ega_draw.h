// Pixel writing shared by the EGA's drawing operations: coordinates held in
// the range of the PC's 16-bit int, clipping at the screen's edges, and the
// changed rectangle (and version bump) of the page that an operation changed.
#pragma once

#include "platform/ega.h"

#include <algorithm>
#include <cstdint>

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

// Writes clipped pixels to the active page for one drawing operation and,
// when any pixel changed, records the rectangle around the changed pixels
// once at the end.
struct PageWriter {
    int page = ega.active;
    EgaRect changed{Ega::width, Ega::height, 0, 0}; // empty until a pixel changes

    PageWriter() = default;
    PageWriter(const PageWriter&) = delete;
    PageWriter& operator=(const PageWriter&) = delete;
    ~PageWriter() {
        if (changed.x0 < changed.x1) ega_damage(page, changed);
    }

    void plot(int x, int y, std::uint8_t c) {
        if (x < 0 || y < 0 || x >= Ega::width || y >= Ega::height) return;
        std::uint8_t& p = ega.page[page][y][x];
        if (p == c) return;
        p = c;
        mark(x, x, y);
    }
    // Pixels x0..x1 of row y (x0 <= x1), clipped.
    void span(int y, int x0, int x1, std::uint8_t c) {
        if (y < 0 || y >= Ega::height) return;
        x0 = std::max(x0, 0);
        x1 = std::min(x1, Ega::width - 1);
        std::uint8_t* row = ega.page[page][y];
        int first = -1, last = -1;
        for (int x = x0; x <= x1; ++x)
            if (row[x] != c) {
                row[x] = c;
                if (first < 0) first = x;
                last = x;
            }
        if (first >= 0) mark(first, last, y);
    }
    // Columns x0..x1 of row y changed.
    void mark(int x0, int x1, int y) {
        changed.x0 = std::min(changed.x0, x0), changed.x1 = std::max(changed.x1, x1 + 1);
        changed.y0 = std::min(changed.y0, y), changed.y1 = std::max(changed.y1, y + 1);
    }
    void line(int x1, int y1, int x2, int y2, std::uint8_t c);
};

} // namespace tw::ega_draw
