// The patch record and the state that every part of the editor shares.
#pragma once

#include <cstdint>

namespace tw {

extern std::uint8_t data[28];    // the patch record: patch number, 16 sliders, decoded switches, raw SW1/SW2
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

void parse1(int k); // decode mdata[k] as SW1 into data[17..21] and data[26]
void parse2(int k); // decode mdata[k] as SW2 into data[22..25] and data[27]
void decode_sw1(std::uint8_t b); // parse1 of a switch byte that is not in mdata
void decode_sw2(std::uint8_t b); // parse2 of a switch byte that is not in mdata

} // namespace tw
