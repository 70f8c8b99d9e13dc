// The audition: the notes a patch is heard with, struck on the send channel
// through the MPU-401's port after the patch was sent, and released after
// their hold while the editor goes on (the host's waits release them). The
// editor strikes them with audition_play and ends them with audition_stop;
// the program that switches the PC on sets the notes (--audition). The PC
// switched off ends them too.
#pragma once

#include "pc/phrase_player.h"

#include <vector>

namespace tw {

class Mpu401;

struct Audition {
    Audition(Host& host, Mpu401& mpu) : host(host), mpu(mpu) {}
    Host& host;
    Mpu401& mpu;
    PhrasePlayer player; // at first C3 E3 G3 held one second
};

// The PC program's side, on the PC switched on. audition_play strikes the
// notes on `channel` (1..16) after ending those sounding; the bytes go out
// in UART mode only, as the data port's do.
void audition_play(int channel);
// The sounding notes' note-offs, then All Notes Off on their channel.
void audition_stop();
bool audition_sounding();
// The notes and their hold.
void audition_phrase(const std::vector<int>& notes, int hold_ms);

} // namespace tw
