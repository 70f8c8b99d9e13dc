// EGA graphics: two pages of 640 x 350 pixels in 16 colours, the drawing
// state, and the drawing operations with their PC meanings. Plain code: the
// host only reads the pages, and the rectangles changed on them, to present
// the visible one.
#pragma once

#include <cstdint>

namespace tw {

class Host;

// A rectangle of a page: columns x0 .. x1 - 1 of rows y0 .. y1 - 1.
struct EgaRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Where a page changed since the window last took its changes: a few
// rectangles, overlapping ones merged. When `version` is behind the page's
// version, the page was also changed by other means than the drawing
// operations and all of it counts as changed.
struct EgaDamage {
    static constexpr int max_rects = 8;
    int count = 0;
    EgaRect rect[max_rects];
    std::uint64_t version = 0; // the page version these rectangles account for
};

struct Ega {
    explicit Ega(Host& host) : host(host) {}
    Ega(const Ega&) = delete;
    Ega& operator=(const Ega&) = delete;

    // Records that rectangle r of page p changed and bumps the page's version.
    void mark_changed(int p, EgaRect r);
    // The changes of page p since the last call; afterwards none are recorded.
    // whole is set when all of the page must count as changed.
    EgaDamage take_damage(int p, bool& whole);

    Host& host; // the display the mode switch starts and stops
    static constexpr int width = 640;
    static constexpr int height = 350;
    std::uint8_t page[2][height][width] = {}; // colour numbers 0..15
    int active = 0;                           // page receiving the drawing
    int visual = 0;                           // page shown
    int color = 15;                           // drawing colour
    int fill_color = 15;                      // solid fill colour
    int fill_pattern = 1;
    int result = 0; // graphresult() of the last initgraph
    bool graphics_on = false;
    std::uint64_t version[2] = {0, 0}; // bumped by every change of a page
    EgaDamage damage[2];               // what changed since the window took it
};

// The PC program's names, on the EGA of the PC switched on.
void initgraph(int* driver, int* mode, const char* path);
int graphresult();
// Borland's text for a graphresult() code; for hardware not detected, the
// host's own reason when it gave one.
const char* grapherrormsg(int code);
void restorecrtmode();
void setactivepage(int p);
void setvisualpage(int p);
void cleardevice();
void setcolor(int c);
void setfillstyle(int pattern, int color);
int getcolor(); // the drawing colour
struct fillsettingstype {
    int pattern;
    int color;
};
void getfillsettings(fillsettingstype* f); // the fill pattern and colour
void bar(int l, int t, int r, int b);
void rectangle(int l, int t, int r, int b);
void line(int x1, int y1, int x2, int y2);
void fillpoly(int n, const int* points);
void outtextxy(int x, int y, const char* text);
void putpixel(int x, int y, int c);
int getpixel(int x, int y); // pixel of the active page, 0 outside the screen

// The 8 x 8 glyph of a character code: 8 rows, bit 7 is the leftmost pixel.
const std::uint8_t* font8x8_glyph(unsigned char code);

} // namespace tw
