/*
 * Passes the program's calls to the phrase player of the bound PC, whose notes and hold stay set
 * between plays.
 */
#include "pc/audition.h"

#include "pc/machine.h"

namespace tw {

void audition_play(int channel) {
    Audition& a = bound_pc("audition").audition;
    // Outside UART mode the player gets a null transport.
    a.player.play(a.host, a.mpu.uart ? a.mpu.transport : nullptr, channel, &a.mpu.transport);
}

void audition_stop() {
    bound_pc("audition").audition.player.stop();
}

bool audition_sounding() {
    return bound_pc("audition").audition.player.sounding();
}

void audition_phrase(const std::vector<int>& notes, int hold_ms) {
    PhrasePlayer& p = bound_pc("audition").audition.player;
    p.notes = notes;
    p.hold_ms = hold_ms;
}

} // namespace tw
