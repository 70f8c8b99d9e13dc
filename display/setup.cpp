// Graphics start-up and the intro screen on page 1.
#include "display/display.h"
#include "pc/pc.h"

namespace tw {

namespace {

constexpr int EGA = 3;   // graphics driver: EGA
constexpr int EGAHI = 1; // 640 x 350, 16 colours, two pages

// Graphics could not start: the PC's message, with why, as one line on
// standard error (where a desktop's log keeps it), and a failure status.
[[noreturn]] void graphics_failed(int ck) {
    std::fprintf(stderr, "Error initializing graphics: %s\n", grapherrormsg(ck));
    std::fflush(stderr);
    exit(1);
}

} // namespace

void setup() {
    int driver = EGA;
    int gmode = EGAHI;
    initgraph(&driver, &gmode, "");
    int ck = graphresult();
    if (ck != 0) graphics_failed(ck);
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
