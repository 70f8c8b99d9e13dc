// The send-channel number and the receive-mode line of the patch screen.
#include "core/state.h"
#include "panel/panel.h"
#include "pc/pc.h"

namespace tw {

void chchannel(int pm) {
    setfillstyle(color::solid_fill, color::black);
    if (pm == 1) {
        channel = channel + 1;
        if (channel > 16) channel = 16;
    }
    if (pm == 0) {
        channel = channel - 1;
        if (channel < 1) channel = 1;
    }
    itoa(channel, string, 10);
    setcolor(color::white);
    bar(560, 0, 600, 10);
    outtextxy(560, 0, string);
    // The full redraw goes on to draw its function-key menu in this colour.
    setcolor(color::light_red);
}

// chk 0 toggles; chk 1 (the full redraw) always ends with receive mode on.
void mode(int chk) {
    setfillstyle(color::solid_fill, color::black);
    if (chk == 1) {
        rm = rm - 1;
        if (rm < 0) rm = 0;
    }
    if (rm == 0) {
        rm = 1;
        bar(250, 215, 600, 228);
        setcolor(color::light_green);
        outtextxy(250, 220, "HIT JUNO PATCH BUTTON TO BEGIN TRANSMISSION");
    } else {
        rm = 0;
        bar(250, 215, 600, 228);
        setcolor(color::red);
        outtextxy(250, 220, "RECEIVE MODE OFF. F5 TO RECEIVE PATCHES");
    }
}

} // namespace tw
