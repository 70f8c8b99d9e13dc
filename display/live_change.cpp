// The live-change column: the value a moved slider or a pressed switch now
// has, beside the value of the last full redraw.
#include "core/state.h"
#include "display/display.h"
#include "midi/messages.h"
#include "pc/pc.h"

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
    if (data[REC_CHORUS_OFF] == 0)
        number_cell(170, data[REC_CHORUS_LEVEL]);
    else
        cell(170, text_x, "OFF");
    on_off_cell(180, data[REC_SAWTOOTH] == SW1_SAWTOOTH);
    on_off_cell(190, data[REC_PULSE] == SW1_PULSE);
    number_cell(200, data[REC_RANGE]);
}

// SW2: HP filter, VCA, envelope polarity, PWM source.
void sw2_cells() {
    number_cell(210, data[REC_HP_FILTER]);
    cell(220, text_x, data[REC_VCA_GATE] == SW2_VCA_GATE ? "GATE" : "ENV ");
    cell(230, text_x, data[REC_ENV_NEGATIVE] == SW2_ENV_NEGATIVE ? "- " : "+");
    cell(240, text_x, data[REC_PWM_MANUAL] == SW2_PWM_MANUAL ? "MAN  " : "LFO ");
}

bool is_envelope_slider(int patch) {
    return patch >= REC_ATTACK && patch <= REC_RELEASE;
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
        if (is_envelope_slider(patch))
            adsr(data[REC_ATTACK], data[REC_DECAY], data[REC_SUSTAIN], data[REC_RELEASE]);
        return;
    }
    if (patch == PARAM_SW1 + 1) sw1_cells();
    if (patch == PARAM_SW2 + 1) sw2_cells();
}

} // namespace tw
