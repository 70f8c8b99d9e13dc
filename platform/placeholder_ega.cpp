// Stand-ins until the EGA and the font land.
#include "platform/ega.h"

namespace tw {
Ega ega;
void ega_reset() { ega = Ega{}; }
void initgraph(int*, int*, const char*) {}
// Zero is the graphics library's success code, so a caller that checks after initgraph goes on as
// if a mode were set.
int graphresult() { return 0; }
void restorecrtmode() {}
void setactivepage(int) {}
void setvisualpage(int) {}
void cleardevice() {}
void setcolor(int) {}
void setfillstyle(int, int) {}
void bar(int, int, int, int) {}
void rectangle(int, int, int, int) {}
void line(int, int, int, int) {}
void fillpoly(int, const int*) {}
void outtextxy(int, int, const char*) {}
void putpixel(int, int, int) {}
// putpixel stores nothing, so colour 0 comes back whatever was drawn.
int getpixel(int, int) { return 0; }
const std::uint8_t* font8x8_glyph(unsigned char) {
    // Static, so the pointer stays valid after the return.
    static const std::uint8_t blank[8] = {};
    return blank;
}
} // namespace tw
