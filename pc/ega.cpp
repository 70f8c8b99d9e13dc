// The EGA adapter in its 640 x 350, 16-colour, two-page mode as Borland's
// graphics library drives it: the mode switch, the pages, the drawing state
// and every drawing operation but the filled polygon (ega_fillpoly.cpp).
#include "pc/ega.h"

#include "pc/ega_draw.h"
#include "pc/host.h"
#include "pc/machine.h"

#include <cstring>

namespace tw {

namespace {

// Borland's driver and mode numbers and result codes.
constexpr int detect = 0, ega_driver = 3, egahi_mode = 1;
constexpr int gr_not_detected = -2, gr_invalid_driver = -4, gr_invalid_mode = -10;

using ega_draw::clamp_coord;
using ega_draw::PageWriter;
using ega_draw::pen;

bool valid_page(int p) {
    return p == 0 || p == 1;
}

Ega& the_ega() {
    return bound_pc("EGA").ega;
}

void graphics_failed(Ega& ega, int code) {
    ega.result = code;
    ega.graphics_on = false;
}

// What the mode switch leaves: both pages black, page 0 active and shown,
// white for lines and text, solid white fill.
void enter_mode(Ega& ega) {
    std::memset(ega.page, 0, sizeof ega.page);
    for (int p : {0, 1})
        ega.mark_changed(p, {0, 0, Ega::width, Ega::height});
    ega.active = 0;
    ega.visual = 0;
    ega.color = 15;
    ega.fill_color = 15;
    ega.fill_pattern = 1;
    ega.result = 0;
    ega.graphics_on = true;
}

} // namespace

void initgraph(int* driver, int* mode, const char* /*path: the driver is built in*/) {
    Ega& ega = the_ega();
    if (!driver || !mode) return graphics_failed(ega, gr_invalid_driver);
    if (*driver == detect) {
        *driver = ega_driver;
        *mode = egahi_mode;
    }
    if (*driver != ega_driver) {
        graphics_failed(ega, gr_invalid_driver); // only the EGA driver (3) is built in
        *driver = ega.result;
        return;
    }
    if (*mode != egahi_mode) {
        graphics_failed(ega, gr_invalid_mode); // only mode 1 (640 x 350, 16 colours) is built in
        *driver = ega.result;
        return;
    }
    if (!ega.graphics_on) {
        if (!ega.host.start_graphics()) {
            graphics_failed(ega, gr_not_detected);
            *driver = ega.result;
            return;
        }
    }
    enter_mode(ega);
}

int graphresult() {
    Ega& ega = the_ega();
    return ega.result;
}

const char* grapherrormsg(int code) {
    static std::string problem;
    switch (code) {
    case 0:
        return "No error";
    case gr_not_detected:
        problem = the_ega().host.graphics_problem();
        return problem.empty() ? "Graphics hardware not detected" : problem.c_str();
    case gr_invalid_driver:
        return "Invalid device driver file";
    case gr_invalid_mode:
        return "Invalid graphics mode for selected driver";
    default:
        return "Graphics error";
    }
}

void restorecrtmode() {
    Ega& ega = the_ega();
    ega.host.stop_graphics();
    ega.graphics_on = false;
}

// A page number the mode does not have is ignored, as the adapter has no
// memory behind it.
void setactivepage(int p) {
    Ega& ega = the_ega();
    if (valid_page(p)) ega.active = p;
}

void setvisualpage(int p) {
    Ega& ega = the_ega();
    if (valid_page(p)) ega.visual = p;
}

void cleardevice() {
    Ega& ega = the_ega();
    PageWriter w(ega);
    for (int y = 0; y < Ega::height; ++y)
        w.span(y, 0, Ega::width - 1, 0);
}

void setcolor(int c) {
    Ega& ega = the_ega();
    ega.color = pen(c);
}

void setfillstyle(int pattern, int color) {
    Ega& ega = the_ega();
    ega.fill_pattern = pattern;
    ega.fill_color = pen(color);
}

int getcolor() {
    Ega& ega = the_ega();
    return ega.color;
}

void getfillsettings(fillsettingstype* f) {
    Ega& ega = the_ega();
    f->pattern = ega.fill_pattern;
    f->color = ega.fill_color;
}

// Bars are filled in the fill colour; the empty pattern (0) fills with the
// background colour, every other pattern is drawn solid.
void bar(int l, int t, int r, int b) {
    Ega& ega = the_ega();
    l = clamp_coord(l), t = clamp_coord(t), r = clamp_coord(r), b = clamp_coord(b);
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    const std::uint8_t c = ega.fill_pattern == 0 ? 0 : pen(ega.fill_color);
    PageWriter w(ega);
    for (int y = std::max(t, 0); y <= std::min(b, Ega::height - 1); ++y)
        w.span(y, l, r, c);
}

void rectangle(int l, int t, int r, int b) {
    Ega& ega = the_ega();
    l = clamp_coord(l), t = clamp_coord(t), r = clamp_coord(r), b = clamp_coord(b);
    const std::uint8_t c = pen(ega.color);
    PageWriter w(ega);
    w.line(l, t, r, t, c);
    w.line(r, t, r, b, c);
    w.line(r, b, l, b, c);
    w.line(l, b, l, t, c);
}

void line(int x1, int y1, int x2, int y2) {
    Ega& ega = the_ega();
    PageWriter w(ega);
    w.line(clamp_coord(x1), clamp_coord(y1), clamp_coord(x2), clamp_coord(y2), pen(ega.color));
}

// Bresenham's line, both end points included. The coordinates are clamped,
// so the doubled error stays far inside int. On a line nearer the horizontal
// the pixels a step leaves on one row stand side by side: each such run is
// written as one span; a steeper line has one pixel a row.
void ega_draw::PageWriter::line(int x1, int y1, int x2, int y2, std::uint8_t c) {
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    if (dx < -dy) {
        for (;;) {
            plot(x1, y1, c);
            if (x1 == x2 && y1 == y2) return;
            const int e2 = 2 * err;
            if (e2 >= dy) err += dy, x1 += sx;
            if (e2 <= dx) err += dx, y1 += sy;
        }
    }
    int run_from = x1; // the first pixel of the run on row y1
    for (;;) {
        if (x1 == x2 && y1 == y2)
            return span(y1, std::min(run_from, x1), std::max(run_from, x1), c);
        const int e2 = 2 * err;
        const int x = x1;
        if (e2 >= dy) err += dy, x1 += sx;
        if (e2 <= dx) {
            err += dx;
            span(y1, std::min(run_from, x), std::max(run_from, x), c);
            y1 += sy;
            run_from = x1;
        }
    }
}

// Text in the built-in 8 x 8 font: only the glyph pixels are set, in the
// drawing colour; the rest of every cell keeps what was there.
void outtextxy(int x, int y, const char* text) {
    Ega& ega = the_ega();
    if (!text || y >= Ega::height || y <= -8) return;
    const std::uint8_t c = pen(ega.color);
    PageWriter w(ega);
    for (long long cell = x; *text && cell < Ega::width; ++text, cell += 8) {
        if (cell + 8 <= 0) continue;
        const std::uint8_t* g = font8x8_glyph(static_cast<unsigned char>(*text));
        for (int row = 0; row < 8; ++row)
            w.glyph_row(int(cell), y + row, g[row], c);
    }
}

void putpixel(int x, int y, int c) {
    Ega& ega = the_ega();
    PageWriter w(ega);
    w.plot(x, y, pen(c));
}

int getpixel(int x, int y) {
    Ega& ega = the_ega();
    if (x < 0 || y < 0 || x >= Ega::width || y >= Ega::height) return 0;
    return ega.page[ega.active][y][x];
}

} // namespace tw
