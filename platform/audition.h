// The audition: the notes a patch is heard with, struck on the send channel
// through the MPU-401's port after the patch was sent, and released after
// their hold while the editor goes on (the host's waits release them). The
// editor strikes them with audition_play and ends them with audition_stop;
// the host sets the notes (--audition). Switching the PC off ends them too.
#pragma once

#include "platform/phrase_player.h"

#include <vector>

namespace tw {

// Strikes the notes on `channel` (1..16), after ending those sounding. The
// bytes go out in UART mode only, as the data port's do.
void audition_play(int channel);
// The sounding notes' note-offs, then All Notes Off on their channel.
void audition_stop();
bool audition_sounding();
// The notes and their hold (the host's --audition); power-on sets C3 E3 G3, 1 s.
void audition_phrase(const std::vector<int>& notes, int hold_ms);
// Power-on state: nothing sounding, the default notes.
void audition_reset();

} // namespace tw

// The device is a part of the one PC.
#include "platform/machine.h"
