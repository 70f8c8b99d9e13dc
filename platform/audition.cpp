#include "platform/audition.h"

namespace tw {

void audition_play(int channel) {
    Host& host = pc_host("audition");
    audition.play(host, mpu.uart ? mpu.transport : nullptr, channel);
}

void audition_stop() { audition.stop(); }

bool audition_sounding() { return audition.sounding(); }

void audition_phrase(const std::vector<int>& notes, int hold_ms) {
    audition.notes = notes;
    audition.hold_ms = hold_ms;
}

// A host the player was on before may be gone: it is not asked for anything.
void audition_reset() { audition = PhrasePlayer{}; }

} // namespace tw
