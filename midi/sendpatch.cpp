// The patch send: the patch record as a Juno-106 patch send, byte by byte.
#include "core/state.h"
#include "midi/io401.h"
#include "midi/messages.h"
#include "midi/midi.h"

namespace tw {

// A byte the interface does not take within the poll limit is lost; the
// rest still go.
void send_patch_body(const std::uint8_t* body) {
    putdata(SYSEX_START);
    putdata(ROLAND_ID);
    putdata(PATCH_SEND);
    putdata(static_cast<std::uint8_t>(channel - 1));
    putdata(0x00);
    for (int k = 0; k < SLIDER_COUNT + 2; k++)
        putdata(body[k]);
    putdata(SYSEX_END);
}

// Only the raw switch bytes go out, so a switch change received as a
// parameter change reaches the synthesizer with the next send.
void sendpatch() {
    std::uint8_t body[SLIDER_COUNT + 2];
    for (int k = 0; k < SLIDER_COUNT; k++)
        body[k] = data[REC_SLIDERS + k];
    body[SLIDER_COUNT] = data[REC_SW1];
    body[SLIDER_COUNT + 1] = data[REC_SW2];
    send_patch_body(body);
}

} // namespace tw
