// Graphics start-up and the intro screen on page 1.
#include "display/display.h"
#include "platform/pc.h"

namespace tw {

namespace {

constexpr int EGA = 3;   // graphics driver: EGA
constexpr int EGAHI = 1; // 640 x 350, 16 colours, two pages

// Graphics could not start: the PC's message on standard output (no line end)
// and a failure status for the shell; the host has said why on standard error.
[[noreturn]] void graphics_failed() {
    std::fputs("Error initializing graphics", stdout);
    std::fflush(stdout);
    exit(1);
}

} // namespace

void setup() {
    int driver = EGA;
    int gmode = EGAHI;
    initgraph(&driver, &gmode, "");
    int ck = graphresult();
    if (ck != 0) graphics_failed();
    intro();
    setactivepage(0);
}

void intro() {
    setactivepage(1);
    setcolor(color::light_green);
    outtextxy(168, 70, "TONEWRIGHT 1.0");
    setcolor(color::light_red);
    outtextxy(170, 90, "Patch editor and librarian for the Juno-106");
    setcolor(color::white);
    outtextxy(180, 300, "HIT ANY KEY TO CONTINUE");
    setvisualpage(1);
    // The key stays in the buffer: it becomes the main loop's first command.
    while (!kbhit()) {
    }
}

} // namespace tw
