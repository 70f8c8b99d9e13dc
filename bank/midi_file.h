// A Standard MIDI File (.mid) read for its System Exclusive messages: the
// SysEx events of every track, in track order, an F0 event and the F7
// events that continue it joined into one message, as a bank's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tw {

// True when the bytes begin as a Standard MIDI File ("MThd").
bool is_midi_file(const std::uint8_t* bytes, std::size_t n);

struct MidiFileSysex {
    std::vector<std::uint8_t> messages; // the whole messages, F0 .. F7, back to back
    // Where each run of `messages` stands in the file: (offset in messages,
    // offset in the file), by the first; an F0 is its event's status byte.
    std::vector<std::pair<std::size_t, std::size_t>> origin;
    int other_events = 0; // notes, program changes, meta events ... passed over
    // "" when read; else "byte N: what is wrong", `messages` then holding the
    // whole messages before it (a file cut short keeps what came whole).
    std::string error;
    std::size_t whole = 0; // the size of `messages` at the last message's end
};

MidiFileSysex midi_file_sysex(const std::uint8_t* bytes, std::size_t n);

// The file's offset of byte `k` of `sysex.messages`.
std::size_t midi_file_offset(const MidiFileSysex& sysex, std::size_t k);

} // namespace tw
