// The receive buffer reader: drains the interface into mdata from position 0.
#include "core/state.h"
#include "midi/io401.h"
#include "midi/messages.h"
#include "midi/midi.h"
#include "pc/pc.h"

namespace tw {

namespace {
constexpr int MDATA_SIZE = 1000; // positions of mdata
} // namespace

// Reads until getdata times out or the buffer is full; bytes the interface
// still holds then are read by the next call, from position 0 again. With
// receive mode off a patch dump is hidden from the main loop by its type byte.
int getmidi() {
    j = 0;
    for (;;) {
        i = getdata();
        if (i == -1) break;
        mdata[j] = static_cast<std::uint8_t>(i);
        j++;
        if (j > MDATA_SIZE - 1) {
            r += 10;
            outtextxy(c, r, "*** MIDI data overflowed buffer ***");
            break;
        }
    }
    if (rm == 0 && mdata[MSG_TYPE] == PATCH_DUMP) mdata[MSG_TYPE] = 0;
    return j;
}

} // namespace tw
