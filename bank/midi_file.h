// A Standard MIDI File (.mid) read for its System Exclusive messages: the
// SysEx events of every track, in track order, an F0 event and the F7
// events that continue it joined into one message, as a bank's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tw {

// True when the bytes begin as a Standard MIDI File ("MThd").
bool is_midi_file(const std::uint8_t* bytes, std::size_t n);

struct MidiFileSysex {
    std::vector<std::uint8_t> messages; // the whole messages, F0 .. F7, back to back
    int other_events = 0;               // notes, program changes, meta events ... passed over
    std::string error;                  // "" when read; else "byte N: what is wrong"
};

MidiFileSysex midi_file_sysex(const std::uint8_t* bytes, std::size_t n);

} // namespace tw
