// The full redraw of the patch screen on page 0: header, function-key menu,
// receive-mode line, the 24 parameter rows and the empty live-change column.
#include "core/parameters.h"
#include "core/state.h"
#include "display/display.h"
#include "panel/panel.h"
#include "pc/pc.h"

#include <string>

namespace tw {

namespace {

constexpr const char* menu[10] = {
    "F1 - EXIT PROGRAM",           "F2 - LIST FILES IN DIRECTORY", "F3 - MIDI CHANNEL -",
    "F4 - MIDI CHANNEL +",         "F5 - TOGGLE RECEIVE MODE",     "F6 - SEND DATA TO JUNO",
    "F7 - PRINT PATCH PARAMETERS", "F8 - GENERATE RANDOM PATCH",   "F9 - LOAD NEW FILE",
    "F10 - SAVE INSTRUMENT",
};

// Labels of the sixteen slider rows, data[1] to data[16] in the Juno-106's order.
// "LFO Rate  = ": a parameter's label as the screen shows it, up to its value.
std::string screen_label(int p) {
    std::string s = PARAMETERS[p].label;
    s.resize(PARAMETER_LABEL_WIDTH, ' ');
    return s + "= " + PARAMETERS[p].gap;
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
void number_row(int p, int value) {
    row(screen_label(p).c_str(), value);
}

// A switch's row: its word for `set` (the field holds its bit) or for clear.
void word_row(int p, bool set) {
    row((screen_label(p) + parameter_word(p, set ? 1 : 0)).c_str());
}

void parameter_rows() {
    setcolor(color::light_cyan);
    for (int k = 0; k < PARAMETER_SLIDERS; k++)
        number_row(k, data[REC_SLIDERS + k]);
    if (data[REC_CHORUS_OFF] == 0)
        number_row(P_CHORUS, data[REC_CHORUS_LEVEL]);
    else
        word_row(P_CHORUS, false);
    word_row(P_SAWTOOTH, data[REC_SAWTOOTH] == SW1_SAWTOOTH);
    word_row(P_PULSE, data[REC_PULSE] == SW1_PULSE);
    number_row(P_RANGE, data[REC_RANGE]);
    number_row(P_HP_FILTER, data[REC_HP_FILTER]);
    word_row(P_VCA, data[REC_VCA_GATE] == SW2_VCA_GATE);
    word_row(P_ENV, data[REC_ENV_NEGATIVE] == SW2_ENV_NEGATIVE);
    word_row(P_PWM, data[REC_PWM_MANUAL] == SW2_PWM_MANUAL);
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
