// The envelope graph: attack, decay to the sustain level, and release as three
// filled shapes on one baseline inside a cyan frame at the bottom right of page 0.
#include "display/display.h"
#include "pc/pc.h"

#include <cstdint>

namespace tw {

namespace {

// value * scale / 128 as the PC computes it: a 16-bit signed product shifted
// right by 7 with the sign kept. For arguments 0 to 255 the product fits and is
// never negative, so this is division by 128 rounded down.
int scaled(int value, int scale) {
    std::int16_t product = static_cast<std::int16_t>(value * scale);
    return product >> 7;
}

} // namespace

void adsr(int a, int d, int s, int r) {
    const int bc = 250; // x of the graph's left edge
    const int br = 330; // y of the baseline

    setcolor(color::cyan);
    rectangle(bc - 10, br - 60, bc + 310, br + 5);
    setcolor(color::black);

    const int x1 = bc + scaled(a, 50);  // end of the attack
    const int x2 = x1 + scaled(d, 120); // end of the decay
    const int h = scaled(s, 50);        // height of the sustain level
    const int x3 = x2 + scaled(r, 120); // end of the release
    int points[12] = {bc, br, x1, br, x1, br - 50, x2, br - h, x2, br, x3, br}; // P0 to P5

    setfillstyle(color::solid_fill, color::black);
    bar(bc, br - 50, bc + 300, br);
    setfillstyle(color::solid_fill, color::light_green);
    fillpoly(3, points); // attack: P0, P1, P2
    setfillstyle(color::solid_fill, color::light_red);
    fillpoly(4, points + 2); // decay: P1, P2, P3, P4
    setfillstyle(color::solid_fill, color::cyan);
    fillpoly(3, points + 6); // release: P3, P4, P5
}

} // namespace tw
