// The filled polygon of Borland's graphics library on the EGA.
//
// Fill rule: the interior is every pixel whose centre (pixel centres at
// integer coordinates) lies inside the polygon or on its boundary by the
// even-odd rule, found scanline by scanline: an edge counts on the rows from
// its upper end up to but not including its lower end, so a vertex shared by
// two edges is counted once and horizontal edges not at all. The outline,
// closed from the last vertex back to the first, is then drawn over the
// interior in the drawing colour, so the shape shows its edges exactly as
// `line` draws them. A polygon without area (all vertices on one line, or
// all on one point) is only outlined.
#include "pc/ega.h"

#include "pc/ega_draw.h"
#include "pc/machine.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tw {
namespace {

using ega_draw::clamp_coord;
using ega_draw::PageWriter;
using ega_draw::pen;

struct Vertex {
    long long x, y;
};

// A crossing of an edge with a scanline at x = num / den (den > 0).
struct Crossing {
    long long num, den;
};

bool before(const Crossing& a, const Crossing& b) {
    return a.num * b.den < b.num * a.den;
}

long long ceil_div(long long n, long long d) {
    return n >= 0 ? (n + d - 1) / d : -(-n / d);
}
long long floor_div(long long n, long long d) {
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

// True when every vertex lies on the line through the first vertex and the
// first one apart from it (or all lie on one point).
bool collinear(const std::vector<Vertex>& v) {
    const Vertex& o = v[0];
    const Vertex* d = nullptr;
    for (const Vertex& p : v) {
        if (!d) {
            if (p.x != o.x || p.y != o.y) d = &p;
            continue;
        }
        if ((d->x - o.x) * (p.y - o.y) != (d->y - o.y) * (p.x - o.x)) return false;
    }
    return true;
}

// An edge from its upper end a to its lower end b (a.y < b.y).
struct Edge {
    Vertex a, b;
};

// A row's crossings in order: a few by insertion, many by std::sort.
void order(std::vector<Crossing>& xs) {
    if (xs.size() > 16) return std::sort(xs.begin(), xs.end(), before);
    for (std::size_t i = 1; i < xs.size(); ++i)
        for (std::size_t k = i; k > 0 && before(xs[k], xs[k - 1]); --k)
            std::swap(xs[k], xs[k - 1]);
}

void fill_interior(PageWriter& w, const std::vector<Vertex>& v, std::uint8_t c) {
    long long top = v[0].y, bottom = v[0].y;
    for (const Vertex& p : v)
        top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    top = std::max(top, 0LL);
    bottom = std::min(bottom, (long long)Ega::height - 1);
    // Horizontal edges cross no row.
    std::vector<Edge> edges;
    edges.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        Vertex a = v[i], b = v[(i + 1) % v.size()];
        if (a.y > b.y) std::swap(a, b);
        if (a.y < b.y) edges.push_back({a, b});
    }
    std::vector<Crossing> xs;
    xs.reserve(edges.size());
    for (long long y = top; y <= bottom; ++y) {
        xs.clear();
        for (const Edge& e : edges) {
            if (y < e.a.y || y >= e.b.y) continue;
            const long long den = e.b.y - e.a.y;
            xs.push_back({e.a.x * den + (y - e.a.y) * (e.b.x - e.a.x), den});
        }
        order(xs);
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
            const long long l = ceil_div(xs[i].num, xs[i].den);
            const long long r = floor_div(xs[i + 1].num, xs[i + 1].den);
            if (l <= r)
                w.span(int(y), int(std::max(l, -1LL)), int(std::min(r, (long long)Ega::width)), c);
        }
    }
}

} // namespace

void fillpoly(int n, const int* points) {
    if (n <= 0 || !points) return;
    std::vector<Vertex> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[i] = {clamp_coord(points[2 * i]), clamp_coord(points[2 * i + 1])};
    Ega& ega = bound_pc("EGA").ega;
    PageWriter w(ega);
    if (!collinear(v)) fill_interior(w, v, ega.fill_pattern == 0 ? 0 : pen(ega.fill_color));
    const std::uint8_t c = pen(ega.color);
    for (int i = 0; i < n; ++i) {
        const Vertex& a = v[i];
        const Vertex& b = v[(i + 1) % n];
        w.line(int(a.x), int(a.y), int(b.x), int(b.y), c);
    }
}

} // namespace tw
