// The changed rectangles of each EGA page, kept for the window so that a
// present converts, scales and sends only what a drawing operation touched.
#include "pc/ega.h"

#include <algorithm>

namespace tw {

namespace {

long long area(const EgaRect& r) {
    return (long long)(r.x1 - r.x0) * (r.y1 - r.y0);
}

EgaRect unite(const EgaRect& a, const EgaRect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Overlapping or side by side: one rectangle covers both without extra pixels
// worth keeping apart.
bool meet(const EgaRect& a, const EgaRect& b) {
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

void drop(EgaDamage& d, int i) {
    d.rect[i] = d.rect[--d.count];
}

void add(EgaDamage& d, EgaRect r) {
    for (;;) {
        int i = 0;
        while (i < d.count && !meet(d.rect[i], r))
            ++i;
        if (i == d.count && d.count < EgaDamage::max_rects) break;
        if (i == d.count) {
            // All places taken: r joins the rectangle that grows least by it.
            long long best = -1;
            for (int k = 0; k < d.count; ++k) {
                long long growth = area(unite(d.rect[k], r)) - area(d.rect[k]);
                if (best < 0 || growth < best) best = growth, i = k;
            }
        }
        r = unite(r, d.rect[i]);
        drop(d, i); // the union may now meet another one
    }
    d.rect[d.count++] = r;
}

} // namespace

void Ega::mark_changed(int p, EgaRect r) {
    if (p != 0 && p != 1) return;
    r.x0 = std::max(r.x0, 0), r.y0 = std::max(r.y0, 0);
    r.x1 = std::min(r.x1, Ega::width), r.y1 = std::min(r.y1, Ega::height);
    if (r.x0 >= r.x1 || r.y0 >= r.y1) return;
    EgaDamage& d = damage[p];
    bool accounted = d.version == version[p];
    ++version[p];
    add(d, r);
    if (accounted) d.version = version[p];
}

EgaDamage Ega::take_damage(int p, bool& whole) {
    p = p == 1 ? 1 : 0;
    EgaDamage taken = damage[p];
    whole = taken.version != version[p];
    damage[p] = EgaDamage{};
    damage[p].version = version[p];
    return taken;
}

} // namespace tw
