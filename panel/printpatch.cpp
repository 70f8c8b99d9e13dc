// F7: the patch's parameters as a plain-text listing on the printer.
#include "core/helpers.h"
#include "core/state.h"
#include "panel/panel.h"
#include "platform/pc.h"

namespace tw {

namespace {

constexpr int light_grey = 7; // the message line's text colour
constexpr char esc = 0x1B;

// The message line of the patch screen.
void erase_message() {
    bar(230, 235, 600, 248);
}

// The printer is not ready (or refused the listing): 'Y' to try again, ESC
// to give up; every other key is answered by a beep. True for 'Y'.
bool retry_prompt() {
    char ch = 0; // the key read, in upper case
    setfillstyle(color::solid_fill, color::black);
    setcolor(light_grey);
    erase_message();
    outtextxy(250, 240, "Printer Error - 'Y' to Retry 'ESC' to Cancel");
    do {
        beep();
        ch = char(toupper(getch()));
    } while (ch != 'Y' && ch != esc);
    erase_message();
    return ch == 'Y';
}

// One "label = number" line; the number's text goes through `string`.
void value_line(const char* format, int value) {
    itoa(value, string, 10);
    fprintf(stdprn, format, string);
}

void sliders() {
    value_line(" LFO Rate  = %s\n", data[1]);
    value_line(" LFO Delay = %s\n", data[2]);
    value_line(" DCO LFO   = %s\n", data[3]);
    value_line(" LFO PWM   = %s\n", data[4]);
    value_line(" Noise lev.= %s\n", data[5]);
    value_line(" VCF Cutoff= %s\n", data[6]);
    value_line(" Resonance = %s\n", data[7]);
    value_line(" VCF Env   = %s\n", data[8]);
    value_line(" VCF LFO   = %s\n", data[9]);
    value_line(" VCF KYBD  = %s\n", data[10]);
    value_line(" VCF Level = %s\n", data[11]);
    value_line(" Attack    = %s\n", data[12]);
    value_line(" Decay     = %s\n", data[13]);
    value_line(" Sustain   = %s\n", data[14]);
    value_line(" Release   = %s\n", data[15]);
    value_line(" Sub Level = %s\n", data[16]);
}

// The decoded switch fields hold their masked bit values, and each is
// compared with exactly that value, as the patch screen does.
void switches() {
    if (data[REC_CHORUS_OFF] == 0) {
        fprintf(stdprn, " Chorus    = ");
        value_line("%s\n", data[REC_CHORUS_LEVEL]);
    } else {
        fprintf(stdprn, " Chorus    = OFF\n");
    }
    if (data[REC_SAWTOOTH] == SW1_SAWTOOTH)
        fprintf(stdprn, " Sawtooth  = ON\n");
    else
        fprintf(stdprn, " Sawtooth  = OFF\n");
    if (data[REC_PULSE] == SW1_PULSE)
        fprintf(stdprn, " Pulse     = ON\n");
    else
        fprintf(stdprn, " Pulse     = OFF\n");
    value_line(" Range     = %s\n", data[REC_RANGE]);
    value_line(" HP Filter = %s\n", data[REC_HP_FILTER]);
    if (data[REC_VCA_GATE] == SW2_VCA_GATE)
        fprintf(stdprn, " VCA       = GATE\n");
    else
        fprintf(stdprn, " VCA       = ENV\n");
    if (data[REC_ENV_NEGATIVE] == SW2_ENV_NEGATIVE)
        fprintf(stdprn, " ENV       =   -\n");
    else
        fprintf(stdprn, " ENV       =   +\n");
    // MAN ends with a line feed and leaves the paper where it is; LFO ends
    // with a form feed alone, which ejects the page.
    if (data[REC_PWM_MANUAL] == SW2_PWM_MANUAL)
        fprintf(stdprn, " PWM       = MAN \n");
    else
        fprintf(stdprn, " PWM       = LFO\f");
}

} // namespace

bool listpatch() {
    fprintf(stdprn, "             JUNO 106 PATCH PARAMATER LISTING\n\n");
    fprintf(stdprn, " INSTRUMENT NAME - ");
    fprintf(stdprn, "%s \n", patchname[0] != '\0' ? patchname : ptch);
    sliders();
    switches();
    return fflush(stdprn) == 0;
}

int printpatch() {
    int pcheck = 0; // the printer status last read
    for (;;) {
        pcheck = biosprint(2, 0x20, 0);
        if (pcheck != lpt_ready) {
            if (!retry_prompt()) return 0;
            continue;
        }
        setfillstyle(color::solid_fill, color::black);
        erase_message();
        setcolor(light_grey);
        outtextxy(250, 240, ".....PRINTING...");
        bool printed = listpatch();
        erase_message();
        if (printed) return 1;
        // The printing system refused the listing: the same choice as for a
        // printer that is not ready, and 'Y' sends the whole listing anew.
        if (!retry_prompt()) return 0;
    }
}

} // namespace tw
