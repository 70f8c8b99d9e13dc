// F8: a random patch, left in the receive buffer as a patch dump so that the
// main loop shows it and sends it like one received from the synthesizer.
#include "core/state.h"
#include "midi/messages.h"
#include "panel/panel.h"
#include "platform/pc.h"

namespace tw {

namespace {

// rand() scaled to a MIDI data byte; r = 32767 alone would give 128.
std::uint8_t random_value() {
    std::int32_t v = (std::int32_t(rand()) * 128) / 32767;
    if (v == 128) v = 127;
    return std::uint8_t(v);
}

// SW1's low three bits are the DCO range; only 1, 2 and 4 (16', 8', 4') are
// ranges the Juno-106 has.
bool valid_range(std::uint8_t sw1) {
    int code = sw1 & 7;
    if (code == 0) return false;
    int range = 16 / code;
    return range == 16 || range == 8 || range == 4;
}

} // namespace

void ranpatch() {
    int t = 0; // index over positions 4 to 21: patch number, sixteen sliders, SW1
    srand(unsigned(time(nullptr)));
    mdata[0] = 0xF0; // System Exclusive
    mdata[1] = 0x41; // Roland
    mdata[2] = 0x30; // patch dump
    mdata[3] = 0x00;
    for (t = 0; t <= 17; t++)
        mdata[4 + t] = random_value();
    while ((mdata[21] & 7) == 0)
        mdata[21] = random_value();
    while (!valid_range(mdata[21]))
        mdata[21] = random_value();
    // SW2 (position 22) stays what the buffer held: it is not made up. A byte
    // of 0x80 or more there is no switch byte but the end of a longer read
    // that was not a dump; the SW2 of the patch on the screen stands in.
    if (mdata[22] >= DATA_LIMIT) mdata[22] = data[27];
    std::strcpy(patchname, "RANDOM");
    fr = 1;
}

} // namespace tw
