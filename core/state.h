// The patch record and the state that every part of the editor shares.
#pragma once

#include <cstdint>

namespace tw {

// The patch record `data`: what a dump brings, with the two switch bytes
// also decoded into one field a switch.
constexpr int REC_PATCH = 0;   // the synthesizer's patch number
constexpr int REC_SLIDERS = 1; // the sixteen slider values, data[1] to data[16]
constexpr int REC_ATTACK = 12; // the envelope sliders: attack, decay, sustain, release
constexpr int REC_DECAY = 13;
constexpr int REC_SUSTAIN = 14;
constexpr int REC_RELEASE = 15;
constexpr int REC_CHORUS_LEVEL = 17; // 1 (chorus I) or 2 (chorus II)
constexpr int REC_CHORUS_OFF = 18;   // SW1_CHORUS_OFF or 0
constexpr int REC_SAWTOOTH = 19;     // SW1_SAWTOOTH or 0
constexpr int REC_PULSE = 20;        // SW1_PULSE or 0
constexpr int REC_RANGE = 21;        // 16, 8 or 4 (feet); 0 for no range bit
constexpr int REC_HP_FILTER = 22;    // 0 to 3
constexpr int REC_VCA_GATE = 23;     // SW2_VCA_GATE (gate) or 0 (envelope)
constexpr int REC_ENV_NEGATIVE = 24; // SW2_ENV_NEGATIVE or 0
constexpr int REC_PWM_MANUAL = 25;   // SW2_PWM_MANUAL (manual) or 0 (LFO)
constexpr int REC_SW1 = 26;          // switch byte SW1 as received
constexpr int REC_SW2 = 27;          // switch byte SW2 as received
constexpr int REC_SIZE = 28;

// The switch bytes of the Juno-106.
constexpr std::uint8_t SW1_RANGE = 0x07; // 0x01 16', 0x02 8', 0x04 4'
constexpr std::uint8_t SW1_PULSE = 0x08;
constexpr std::uint8_t SW1_SAWTOOTH = 0x10;
constexpr std::uint8_t SW1_CHORUS_OFF = 0x20;
constexpr std::uint8_t SW1_CHORUS_I = 0x40; // clear: chorus II
constexpr std::uint8_t SW2_PWM_MANUAL = 0x01;
constexpr std::uint8_t SW2_ENV_NEGATIVE = 0x02;
constexpr std::uint8_t SW2_VCA_GATE = 0x04;
constexpr std::uint8_t SW2_HP_FILTER = 0x18;

extern std::uint8_t data[REC_SIZE]; // the patch record, by the REC_ positions above
extern std::uint8_t mdata[1000]; // receive buffer: last MIDI read, a loaded file or a random patch
extern char patchname[9];        // current patch name, at most 8 characters
extern const char ptch[];        // "NO NAME", what a redraw puts in patchname
extern int fr;                   // keep-name flag: the next full redraw keeps patchname
extern int sp;                   // send-pending flag: the next dump taken in is sent back
extern int rm;                   // receive mode: 1 takes patch dumps in, 0 drops them
extern std::int8_t channel;      // MIDI send channel, 1 to 16
extern int c;                    // x of the patch screen's left text column
extern int r;                    // y of the current text row of the patch screen
extern std::int16_t j;           // bytes stored by the last MIDI read
extern std::int16_t i;           // last value that read obtained
extern char string[4];           // scratch for a number's decimal text

void state_reset(); // start-of-run values (tests)

void parse1(int k);              // decode mdata[k] as SW1 into data[17..21] and data[REC_SW1]
void parse2(int k);              // decode mdata[k] as SW2 into data[22..25] and data[REC_SW2]
void decode_sw1(std::uint8_t b); // parse1 of a switch byte that is not in mdata
void decode_sw2(std::uint8_t b); // parse2 of a switch byte that is not in mdata

} // namespace tw
