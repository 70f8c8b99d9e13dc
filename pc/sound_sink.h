// What stands behind a synthesizer's keys and panel: the simulated Juno-106
// hands its panel and the notes it is given to whatever makes its sound (the
// host's audio output), as a MIDI transport stands behind the MPU-401. The
// panel arrives whole when a patch is recalled or received, and one
// parameter at a time when a slider or switch moves, so that a held note
// changes at once.
#pragma once

#include <cstdint>

namespace tw {

constexpr int SOUND_PATCH_BYTES = 18; // the sixteen sliders, SW1, SW2

struct SoundSink {
    virtual ~SoundSink() = default;
    virtual void patch(const std::uint8_t* body) = 0;          // SOUND_PATCH_BYTES bytes
    virtual void parameter(int index, std::uint8_t value) = 0; // 0..15 a slider, 16 SW1, 17 SW2
    virtual void note_on(int note, int velocity) = 0;
    virtual void note_off(int note) = 0;
    virtual void all_notes_off() = 0;
};

} // namespace tw
