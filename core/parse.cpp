// The Juno-106 packs its panel switches into two bytes; these decode them into
// the separate fields the screen and the listing read.
#include "core/state.h"

namespace tw {

void parse1(int k) {
    decode_sw1(mdata[k]);
}

void parse2(int k) {
    decode_sw2(mdata[k]);
}

void decode_sw1(std::uint8_t b) {
    data[REC_CHORUS_LEVEL] = (b & SW1_CHORUS_I) ? 1 : 2;
    data[REC_CHORUS_OFF] = b & SW1_CHORUS_OFF;
    data[REC_SAWTOOTH] = b & SW1_SAWTOOTH;
    data[REC_PULSE] = b & SW1_PULSE;
    data[REC_RANGE] = (b & SW1_RANGE) ? std::uint8_t(16 / (b & SW1_RANGE)) : 0; // 16', 8', 4'
    data[REC_SW1] = b;
}

void decode_sw2(std::uint8_t b) {
    data[REC_HP_FILTER] = std::uint8_t(((b & SW2_HP_FILTER) >> 3) ^ 3); // 0..3
    data[REC_VCA_GATE] = b & SW2_VCA_GATE;
    data[REC_ENV_NEGATIVE] = b & SW2_ENV_NEGATIVE;
    data[REC_PWM_MANUAL] = b & SW2_PWM_MANUAL;
    data[REC_SW2] = b;
}

} // namespace tw
