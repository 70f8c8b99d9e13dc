// The rows of F7's listing, made from the patch record: the printed listing
// and `tonewright show`'s line a slot are both made of them.
#include "core/helpers.h"
#include "core/state.h"
#include "panel/panel.h"
#include "pc/pc.h"

namespace tw {

namespace {

// A number's text goes through `string`, as the listing always made it.
std::string number(int value) {
    itoa(value, string, 10);
    return string;
}

ListingRow row(const char* label, std::string value, const char* gap = "", const char* end = "\n") {
    return ListingRow{label, gap, std::move(value), end};
}

} // namespace

std::array<ListingRow, LISTING_ROWS> listing_rows() {
    // The decoded switch fields hold their masked bit values, and each is
    // compared with exactly that value, as the patch screen does.
    const bool pwm_manual = data[REC_PWM_MANUAL] == SW2_PWM_MANUAL;
    return {
        row("LFO Rate", number(data[1])),
        row("LFO Delay", number(data[2])),
        row("DCO LFO", number(data[3])),
        row("LFO PWM", number(data[4])),
        row("Noise lev.", number(data[5])),
        row("VCF Cutoff", number(data[6])),
        row("Resonance", number(data[7])),
        row("VCF Env", number(data[8])),
        row("VCF LFO", number(data[9])),
        row("VCF KYBD", number(data[10])),
        row("VCF Level", number(data[11])),
        row("Attack", number(data[12])),
        row("Decay", number(data[13])),
        row("Sustain", number(data[14])),
        row("Release", number(data[15])),
        row("Sub Level", number(data[16])),
        row("Chorus", data[REC_CHORUS_OFF] == 0 ? number(data[REC_CHORUS_LEVEL]) : "OFF"),
        row("Sawtooth", data[REC_SAWTOOTH] == SW1_SAWTOOTH ? "ON" : "OFF"),
        row("Pulse", data[REC_PULSE] == SW1_PULSE ? "ON" : "OFF"),
        row("Range", number(data[REC_RANGE])),
        row("HP Filter", number(data[REC_HP_FILTER])),
        row("VCA", data[REC_VCA_GATE] == SW2_VCA_GATE ? "GATE" : "ENV"),
        row("ENV", data[REC_ENV_NEGATIVE] == SW2_ENV_NEGATIVE ? "-" : "+", "  "),
        // MAN ends with a line feed and leaves the paper where it is; LFO ends
        // with a form feed alone, which ejects the page.
        row("PWM", pwm_manual ? "MAN" : "LFO", "", pwm_manual ? " \n" : "\f"),
    };
}

} // namespace tw
