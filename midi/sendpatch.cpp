// The patch send: the patch record as a Juno-106 patch send, byte by byte.
#include "core/state.h"
#include "midi/io401.h"
#include "midi/messages.h"
#include "midi/midi.h"

namespace tw {

// Only the raw switch bytes go out, so a switch change received as a
// parameter change reaches the synthesizer with the next send. A byte the
// interface does not take within the poll limit is lost; the rest still go.
void sendpatch() {
    putdata(SYSEX_START);
    putdata(ROLAND_ID);
    putdata(PATCH_SEND);
    putdata(static_cast<std::uint8_t>(channel - 1));
    putdata(0x00);
    for (int k = 0; k < SLIDER_COUNT; k++)
        putdata(data[REC_SLIDERS + k]);
    putdata(data[REC_SW1]);
    putdata(data[REC_SW2]);
    putdata(SYSEX_END);
}

} // namespace tw
