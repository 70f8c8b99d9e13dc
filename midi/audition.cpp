// Shift+F6 on the patch screen and the library screen: the patch sent as F6
// sends it, then the notes it is heard with.
#include "core/state.h"
#include "midi/midi.h"
#include "pc/pc.h"

namespace tw {

void audition_record() {
    audition_stop(); // the notes of the patch before end before this one arrives
    sendpatch();
    audition_play(channel);
}

void audition_body(const std::uint8_t* body) {
    audition_stop();
    send_patch_body(body);
    audition_play(channel);
}

} // namespace tw
