// The rows of F7's listing, made from the patch record: the printed listing
// and `tonewright show`'s line a slot are both made of them.
#include "core/helpers.h"
#include "core/parameters.h"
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

ListingRow row(int p, std::string value, const char* end = "\n") {
    return ListingRow{PARAMETERS[p].label, PARAMETERS[p].gap, std::move(value), end};
}

// A switch's word for `set` (the field holds its bit) or for clear.
std::string word(int p, bool set) {
    return parameter_word(p, set ? 1 : 0);
}

} // namespace

std::array<ListingRow, LISTING_ROWS> listing_rows() {
    // The decoded switch fields hold their masked bit values, and each is
    // compared with exactly that value, as the patch screen does.
    const bool pwm_manual = data[REC_PWM_MANUAL] == SW2_PWM_MANUAL;
    std::array<ListingRow, LISTING_ROWS> rows;
    for (int k = 0; k < PARAMETER_SLIDERS; ++k)
        rows[std::size_t(k)] = row(k, number(data[REC_SLIDERS + k]));
    rows[P_CHORUS] = row(P_CHORUS, data[REC_CHORUS_OFF] == 0 ? number(data[REC_CHORUS_LEVEL])
                                                             : word(P_CHORUS, false));
    rows[P_SAWTOOTH] = row(P_SAWTOOTH, word(P_SAWTOOTH, data[REC_SAWTOOTH] == SW1_SAWTOOTH));
    rows[P_PULSE] = row(P_PULSE, word(P_PULSE, data[REC_PULSE] == SW1_PULSE));
    rows[P_RANGE] = row(P_RANGE, number(data[REC_RANGE]));
    rows[P_HP_FILTER] = row(P_HP_FILTER, number(data[REC_HP_FILTER]));
    rows[P_VCA] = row(P_VCA, word(P_VCA, data[REC_VCA_GATE] == SW2_VCA_GATE));
    rows[P_ENV] = row(P_ENV, word(P_ENV, data[REC_ENV_NEGATIVE] == SW2_ENV_NEGATIVE));
    // MAN ends with a line feed and leaves the paper where it is; LFO ends
    // with a form feed alone, which ejects the page.
    rows[P_PWM] = row(P_PWM, word(P_PWM, pwm_manual), pwm_manual ? " \n" : "\f");
    return rows;
}

} // namespace tw
