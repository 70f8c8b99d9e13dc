// The full redraw of the patch screen on page 0: header, function-key menu,
// receive-mode line, the 24 parameter rows and the empty live-change column.
#include "core/state.h"
#include "display/display.h"
#include "panel/panel.h"
#include "pc/pc.h"

namespace tw {

namespace {

constexpr const char* menu[10] = {
    "F1 - EXIT PROGRAM",           "F2 - LIST FILES IN DIRECTORY", "F3 - MIDI CHANNEL -",
    "F4 - MIDI CHANNEL +",         "F5 - TOGGLE RECEIVE MODE",     "F6 - SEND DATA TO JUNO",
    "F7 - PRINT PATCH PARAMETERS", "F8 - GENERATE RANDOM PATCH",   "F9 - LOAD NEW FILE",
    "F10 - SAVE INSTRUMENT",
};

// Labels of the sixteen slider rows, data[1] to data[16] in the Juno-106's order.
constexpr const char* slider_labels[16] = {
    "LFO Rate  = ", "LFO Delay = ", "DCO LFO   = ", "LFO PWM   = ", "Noise lev.= ", "VCF Cutoff= ",
    "Resonance = ", "VCF Env   = ", "VCF LFO   = ", "VCF KYBD  = ", "VCF Level = ", "Attack    = ",
    "Decay     = ", "Sustain   = ", "Release   = ", "Sub Level = ",
};

constexpr int no_value = -1;

// The next parameter row, 10 pixels below the last: its label, and its value
// in the value column 100 pixels to the right.
void row(const char* label, int value = no_value) {
    r = r + 10;
    outtextxy(c, r, label);
    if (value == no_value) return;
    itoa(value, string, 10);
    outtextxy(c + 100, r, string);
}

void header() {
    setcolor(color::light_red);
    outtextxy(c, r, "Patch Name = ");
    outtextxy(400, 0, "MIDI Send Channel = ");
    chchannel(3);
}

void function_key_menu() {
    setcolor(color::light_red);
    for (int k = 0; k < 10; k++)
        outtextxy(300, 20 + 20 * k, menu[k]);
}

// Each switch row compares the decoded field with its exact masked bit value;
// anything else selects the second text.
void parameter_rows() {
    setcolor(color::light_cyan);
    for (int k = 1; k <= 16; k++)
        row(slider_labels[k - 1], data[k]);
    if (data[REC_CHORUS_OFF] == 0)
        row("Chorus    = ", data[REC_CHORUS_LEVEL]);
    else
        row("Chorus    = OFF");
    row(data[REC_SAWTOOTH] == SW1_SAWTOOTH ? "Sawtooth  = ON" : "Sawtooth  = OFF");
    row(data[REC_PULSE] == SW1_PULSE ? "Pulse     = ON" : "Pulse     = OFF");
    row("Range     = ", data[REC_RANGE]);
    row("HP Filter = ", data[REC_HP_FILTER]);
    row(data[REC_VCA_GATE] == SW2_VCA_GATE ? "VCA       = GATE" : "VCA       = ENV ");
    row(data[REC_ENV_NEGATIVE] == SW2_ENV_NEGATIVE ? "ENV       =   - " : "ENV       =   +");
    row(data[REC_PWM_MANUAL] == SW2_PWM_MANUAL ? "PWM       = MAN  " : "PWM       = LFO ");
}

// Drawn after the rows, so it covers whatever of them reaches past x 139.
void empty_live_change_column() {
    setfillstyle(color::solid_fill, color::light_green);
    bar(c + 130, 9, c + 180, 250);
    setcolor(color::light_red);
    rectangle(c + 129, 8, c + 181, 251);
}

} // namespace

void name_field() {
    setfillstyle(color::solid_fill, color::black);
    bar(220, 0, 300, 10);
    setcolor(color::white);
    outtextxy(220, 0, patchname[0] != '\0' ? patchname : ptch);
}

void getpatch() {
    cleardevice();
    c = 10;
    r = 0;
    if (fr == 0) std::strcpy(patchname, ptch);
    fr = 0;
    header();
    function_key_menu();
    mode(1);
    name_field();
    parameter_rows();
    empty_live_change_column();
    redrawmarks();
}

} // namespace tw
