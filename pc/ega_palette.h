// The standard palette of the EGA in its 16-colour modes, as 8-bit RGB: the
// colour numbers the editor draws with, as an EGA monitor shows them.
#pragma once

#include <cstdint>

namespace tw {

struct EgaRgb {
    std::uint8_t r, g, b;
};

inline constexpr EgaRgb ega_palette[16] = {
    {0x00, 0x00, 0x00}, // 0 black
    {0x00, 0x00, 0xAA}, // 1 blue
    {0x00, 0xAA, 0x00}, // 2 green
    {0x00, 0xAA, 0xAA}, // 3 cyan
    {0xAA, 0x00, 0x00}, // 4 red
    {0xAA, 0x00, 0xAA}, // 5 magenta
    {0xAA, 0x55, 0x00}, // 6 brown: the monitor halves the green of dark yellow
    {0xAA, 0xAA, 0xAA}, // 7 light grey
    {0x55, 0x55, 0x55}, // 8 dark grey
    {0x55, 0x55, 0xFF}, // 9 light blue
    {0x55, 0xFF, 0x55}, // 10 light green
    {0x55, 0xFF, 0xFF}, // 11 light cyan
    {0xFF, 0x55, 0x55}, // 12 light red
    {0xFF, 0x55, 0xFF}, // 13 light magenta
    {0xFF, 0xFF, 0x55}, // 14 yellow
    {0xFF, 0xFF, 0xFF}, // 15 white
};

// The colour number whose RGB is nearest (squared distance) to r, g, b.
constexpr int nearest_ega_color(int r, int g, int b) {
    int best = 0;
    long best_d = -1;
    for (int i = 0; i < 16; ++i) {
        const long dr = r - ega_palette[i].r, dg = g - ega_palette[i].g, db = b - ega_palette[i].b;
        const long d = dr * dr + dg * dg + db * db;
        if (best_d < 0 || d < best_d) best = i, best_d = d;
    }
    return best;
}

} // namespace tw
