// F8: a random patch, left in the receive buffer as a patch dump so that the
// main loop shows it and sends it like one received from the synthesizer.
#include "core/state.h"
#include "midi/messages.h"
#include "panel/panel.h"
#include "pc/pc.h"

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
    int code = sw1 & SW1_RANGE;
    if (code == 0) return false;
    int range = 16 / code;
    return range == 16 || range == 8 || range == 4;
}

} // namespace

void ranpatch() {
    int t = 0; // index over positions 4 to 21: patch number, sixteen sliders, SW1
    srand(unsigned(time(nullptr)));
    frame_message(mdata, PATCH_DUMP, 0x00, 0x00);
    for (t = 0; t <= DUMP_SW1 - DUMP_PATCH; t++)
        mdata[DUMP_PATCH + t] = random_value();
    while ((mdata[DUMP_SW1] & SW1_RANGE) == 0)
        mdata[DUMP_SW1] = random_value();
    while (!valid_range(mdata[DUMP_SW1]))
        mdata[DUMP_SW1] = random_value();
    // SW2 (DUMP_SW2) stays what the buffer held: it is not made up. A byte
    // of 0x80 or more there is no switch byte but the end of a longer read
    // that was not a dump; the SW2 of the patch on the screen stands in.
    if (mdata[DUMP_SW2] >= DATA_LIMIT) mdata[DUMP_SW2] = data[REC_SW2];
    std::strcpy(patchname, "RANDOM");
    fr = 1;
}

} // namespace tw
