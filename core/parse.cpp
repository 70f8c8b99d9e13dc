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
    data[17] = std::uint8_t((((b & 0x40) >> 6) ^ 1) + 1); // chorus level: bit 6 set = 1, clear = 2
    data[18] = b & 0x20;                                   // chorus off
    data[19] = b & 0x10;                                   // sawtooth on
    data[20] = b & 0x08;                                   // pulse on
    data[21] = (b & 7) ? std::uint8_t(16 / (b & 7)) : 0;   // range 16', 8', 4'
    data[26] = b;
}

void decode_sw2(std::uint8_t b) {
    data[22] = std::uint8_t(((b & 0x18) >> 3) ^ 3); // HP filter 0..3
    data[23] = b & 0x04;                             // VCA gate
    data[24] = b & 0x02;                             // envelope negative
    data[25] = b & 0x01;                             // PWM manual
    data[27] = b;
}

} // namespace tw
