/*
 * Scales a page of palette indices into a window's 32-bit pixels. The layout functions choose
 * where the picture lies; set_layout turns that into one table per axis, giving for each picture
 * pixel the page pixel, or pair of neighbours, it shows and their shares. draw maps a page
 * rectangle through the same tables, clips it to the window and paints just those pixels; draw_all
 * fills the window with colour 0 first. Palette and layout have to be set before drawing.
 */
#include "host/window/picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tw {

namespace {

// The EGA monitor shows the 640 x 350 page on a 4:3 screen.
constexpr double monitor_shape = 4.0 / 3.0;
constexpr int max_factor = 16;

// How far a shape is from the monitor's, as a ratio either way.
double shape_error(int w, int h) {
    // The logarithm makes too wide and too narrow by the same ratio count alike; 0 is a perfect
    // match.
    return std::fabs(std::log(double(w) / h / monitor_shape));
}

// x and y turn negative when the picture is larger than the window; draw clips for that.
PictureLayout centred(int window_w, int window_h, int w, int h) {
    return {window_w, window_h, (window_w - w) / 2, (window_h - h) / 2, w, h};
}

// Colours a and b mixed, wa/256 of a: each 8-bit channel on its own.
inline std::uint32_t mix(std::uint32_t a, std::uint32_t b, int wa) {
    const std::uint32_t wb = 256 - wa;
    // Two channels share each product, 16 bits apart. The weights add up to 256, so a channel's
    // sum is at most 255 * 256 = 65280 and cannot carry into its neighbour.
    const std::uint32_t lo = ((a & 0x00FF00FFu) * wa + (b & 0x00FF00FFu) * wb) >> 8;
    const std::uint32_t hi = ((a >> 8 & 0x00FF00FFu) * wa + (b >> 8 & 0x00FF00FFu) * wb) >> 8;
    return (lo & 0x00FF00FFu) | (hi & 0x00FF00FFu) << 8;
}

std::uint32_t* row_at(std::uint32_t* pixels, int pitch, int y) {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(pixels) +
                                            std::ptrdiff_t(y) * pitch);
}

} // namespace

WholeFactors whole_factors(int max_w, int max_h) {
    WholeFactors best;
    // Negative until a first pair fits. In 1920 x 1080 both factors reach 3, and 2 x 3 wins: 1280
    // x 1050 is 1.22 wide to high, 3 x 3 is 1.83.
    double best_error = -1;
    for (int sy = 1; sy <= max_factor && Ega::height * sy <= max_h; ++sy)
        for (int sx = 1; sx <= max_factor && Ega::width * sx <= max_w; ++sx) {
            double e = shape_error(Ega::width * sx, Ega::height * sy);
            // Equal shapes (2 x 2 and 1 x 1) differ by rounding only: the larger wins.
            if (best_error < 0 || e < best_error - 1e-9 ||
                (e < best_error + 1e-9 && sx * sy > best.sx * best.sy))
                best = {sx, sy}, best_error = e;
        }
    return best;
}

PictureLayout whole_layout(int window_w, int window_h) {
    WholeFactors f = whole_factors(window_w, window_h);
    return centred(window_w, window_h, Ega::width * f.sx, Ega::height * f.sy);
}

PictureLayout exact_layout(int window_w, int window_h) {
    int w = std::min(window_w, window_h * 4 / 3);
    // A multiple of 4 keeps w * 3 / 4 whole: a 1000 x 700 window gives 933, cut to 932 x 699. The
    // floor of 4 leaves a 4 x 3 picture even for an empty window.
    w = std::max(w - w % 4, 4);
    return centred(window_w, window_h, w, w * 3 / 4);
}

void Picture::set_palette(const std::uint32_t (&colours)[16]) {
    std::memcpy(colour_, colours, sizeof colour_);
}

// Picture pixel i covers page pixels [i * page / picture, (i + 1) * page / picture).
void Picture::Axis::build(int picture, int page) {
    taps.assign(std::size_t(std::max(picture, 0)), Tap{});
    first.assign(std::size_t(page), picture);
    end.assign(std::size_t(page), 0);
    for (int i = 0; i < picture; ++i) {
        const long long start = (long long)i * page, stop = start + page; // in 1/picture
        const int src = int(start / picture);
        const long long boundary = (long long)(src + 1) * picture;
        Tap t{src, 256};
        // With 525 picture rows for 350 page rows, row 1 runs from 350 to 700 and crosses the
        // boundary at 525: 175 / 350 of it is page row 0, weight 128, the rest page row 1. The
        // last page pixel has no neighbour to blend with, so it keeps 256.
        if (stop > boundary && src + 1 < page)
            t.weight = int(((boundary - start) * 256 + page / 2) / page);
        taps[std::size_t(i)] = t;
        // A blended pixel counts for both its page pixels, so that a change in either redraws it.
        const int last = t.weight < 256 ? src + 1 : src;
        for (int s = src; s <= last; ++s) {
            first[std::size_t(s)] = std::min(first[std::size_t(s)], i);
            end[std::size_t(s)] = std::max(end[std::size_t(s)], i + 1);
        }
    }
}

void Picture::set_layout(const PictureLayout& l) {
    layout_ = l;
    cols_.build(l.w, Ega::width);
    rows_.build(l.h, Ega::height);
    sharp_columns_ = std::all_of(cols_.taps.begin(), cols_.taps.end(),
                                 [](const Tap& t) { return t.weight == 256; });
}

void Picture::draw_all(const Ega& ega, int page, std::uint32_t* pixels, int pitch) const {
    for (int y = 0; y < layout_.window_h; ++y)
        std::fill_n(row_at(pixels, pitch, y), layout_.window_w, colour_[0]);
    draw(ega, page, {0, 0, Ega::width, Ega::height}, pixels, pitch);
}

WindowRect Picture::draw(const Ega& ega, int page, const EgaRect& r, std::uint32_t* pixels,
                         int pitch) const {
    const PictureLayout& l = layout_;
    if (r.x0 >= r.x1 || r.y0 >= r.y1 || l.w <= 0 || l.h <= 0) return {};
    // Picture columns and rows that show the rectangle, inside the window.
    int c0 = std::max(cols_.first[std::size_t(r.x0)], -l.x);
    int c1 = std::min(cols_.end[std::size_t(r.x1 - 1)], l.window_w - l.x);
    int r0 = std::max(rows_.first[std::size_t(r.y0)], -l.y);
    int r1 = std::min(rows_.end[std::size_t(r.y1 - 1)], l.window_h - l.y);
    if (c0 >= c1 || r0 >= r1) return {};
    const std::uint8_t(*src)[Ega::width] = ega.page[page == 1 ? 1 : 0];
    const Tap* ct = cols_.taps.data();
    for (int j = r0; j < r1; ++j) {
        const Tap rt = rows_.taps[std::size_t(j)];
        std::uint32_t* out = row_at(pixels, pitch, l.y + j) + l.x;
        // A row showing the same page row as the one above is a copy of it.
        if (j > r0 && rt.weight == 256 && rows_.taps[std::size_t(j - 1)].weight == 256 &&
            rows_.taps[std::size_t(j - 1)].src == rt.src) {
            // The source must be a row drawn by this call, hence j > r0: the row above r0 may
            // still hold old pixels.
            std::memcpy(out + c0, row_at(pixels, pitch, l.y + j - 1) + l.x + c0,
                        std::size_t(c1 - c0) * sizeof *out);
            continue;
        }
        const std::uint8_t* a = src[rt.src];
        if (sharp_columns_ && rt.weight == 256) {
            // Whole-number factors: each pixel a page pixel's colour, nothing blended.
            for (int i = c0; i < c1; ++i)
                out[i] = colour_[a[ct[i].src] & 15];
            continue;
        }
        // At full weight b is a itself, because src + 1 may lie past the last page row.
        const std::uint8_t* b = rt.weight < 256 ? src[rt.src + 1] : a;
        for (int i = c0; i < c1; ++i) {
            const Tap t = ct[i];
            std::uint32_t top = colour_[a[t.src] & 15];
            std::uint32_t bottom = colour_[b[t.src] & 15];
            if (t.weight < 256) {
                top = mix(top, colour_[a[t.src + 1] & 15], t.weight);
                bottom = mix(bottom, colour_[b[t.src + 1] & 15], t.weight);
            }
            out[i] = rt.weight < 256 ? mix(top, bottom, rt.weight) : top;
        }
    }
    return {l.x + c0, l.y + r0, c1 - c0, r1 - r0};
}

} // namespace tw
