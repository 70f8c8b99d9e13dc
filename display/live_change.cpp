// The live-change column: the value a moved slider or a pressed switch now
// has, beside the value of the last full redraw.
#include "core/state.h"
#include "display/display.h"
#include "platform/pc.h"

namespace tw {

namespace {

constexpr int off = 10;                 // x offset of the column
constexpr int text_x = off + 140;       // where a cell's text stands
constexpr int switch_off_x = off + 139; // the sawtooth and pulse "OFF", one pixel further left

// One cell: a light green bar over the row's ten pixel lines, then the text in black.
void cell(int y, int x, const char* text) {
    bar(off + 131, y - 1, off + 180, y + 8);
    outtextxy(x, y, text);
}

void number_cell(int y, int value) {
    itoa(value, string, 10);
    cell(y, text_x, string);
}

void on_off_cell(int y, bool on) {
    if (on)
        cell(y, text_x, "ON");
    else
        cell(y, switch_off_x, "OFF");
}

// SW1: chorus, sawtooth, pulse, range.
void sw1_cells() {
    if (data[18] == 0)
        number_cell(170, data[17]);
    else
        cell(170, text_x, "OFF");
    on_off_cell(180, data[19] == 0x10);
    on_off_cell(190, data[20] == 8);
    number_cell(200, data[21]);
}

// SW2: HP filter, VCA, envelope polarity, PWM source.
void sw2_cells() {
    number_cell(210, data[22]);
    cell(220, text_x, data[23] == 4 ? "GATE" : "ENV ");
    cell(230, text_x, data[24] == 2 ? "- " : "+");
    cell(240, text_x, data[25] == 1 ? "MAN  " : "LFO ");
}

bool is_envelope_slider(int patch) {
    return patch >= 12 && patch <= 15;
}

} // namespace

void changepatch(int patch) {
    c = 10;
    r = 0;
    setfillstyle(color::solid_fill, color::light_green);
    setvisualpage(0);
    setcolor(color::black);
    if (patch == 0) return;
    if (patch >= 1 && patch <= 16) {
        number_cell(10 * patch, data[patch]);
        if (is_envelope_slider(patch)) adsr(data[12], data[13], data[14], data[15]);
        return;
    }
    if (patch == 17) sw1_cells();
    if (patch == 18) sw2_cells();
}

} // namespace tw
