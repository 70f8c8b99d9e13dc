// Which way a MIDI port is used: --midi-in and --midi-out name one each.
#pragma once

#include <string>

namespace tw {

enum class MidiDirection { In = 1, Out = 2, Both = 3 };

inline bool receives(MidiDirection d) {
    return d != MidiDirection::Out;
}
inline bool sends(MidiDirection d) {
    return d != MidiDirection::In;
}

// A port on a MIDI system as the window title names it: a virtual pair of
// ours ("virtual TONEWRIGHT (JACK)"), else the port or ports it is connected
// to.
inline std::string port_title(bool virtual_pair, const std::string& own_name,
                              const std::string& system, const std::string& in_name,
                              const std::string& out_name) {
    if (virtual_pair) return "virtual " + own_name + " (" + system + ")";
    if (in_name.empty()) return out_name;
    if (out_name.empty() || out_name == in_name) return in_name;
    return in_name + " / " + out_name;
}

} // namespace tw
