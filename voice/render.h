// A phrase played on a patch and recorded: what a sound file of a patch holds.
#pragma once

#include "voice/notes.h"

#include <cstdint>
#include <vector>

namespace tw::voice {

constexpr double MAX_TAIL_S = 30.0; // after the notes are let go, when no length is given

// The patch's 18 bytes set, the phrase's notes pressed together at the start
// and let go after its hold; `seconds` long, or (0) until the sound has died
// away, at most MAX_TAIL_S after the notes end. Stereo, interleaved (left,
// right), `rate` frames a second. The same arguments give the same samples.
std::vector<float> render_phrase(const std::uint8_t body[18], const Phrase& phrase, double seconds,
                                 int rate);

} // namespace tw::voice
