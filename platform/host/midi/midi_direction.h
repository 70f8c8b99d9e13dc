// Which way a MIDI port is used: --midi-in and --midi-out name one each.
#pragma once

namespace tw {

enum class MidiDirection { In = 1, Out = 2, Both = 3 };

inline bool receives(MidiDirection d) {
    return d != MidiDirection::Out;
}
inline bool sends(MidiDirection d) {
    return d != MidiDirection::In;
}

} // namespace tw
