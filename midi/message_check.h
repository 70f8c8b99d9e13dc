// Whether bytes hold one whole Juno-106 message in its layout: nothing lost,
// nothing added, no status byte where a data byte belongs.
#pragma once

#include <cstdint>

namespace tw {

// The length of a message of this type (byte 2): 24 for a patch dump or a
// patch send, 7 for a parameter change, 0 for a type the editor does not know.
int message_length(std::uint8_t type);

// True when m[0..n) is exactly one message of the layout its byte 2 names:
// n bytes as that layout has, 0xF0 first, 0xF7 last, and every byte between
// them a MIDI data byte (below 0x80). The maker and channel bytes may be any
// data byte, as the synthesizer's are never tested.
bool whole_message(const std::uint8_t* m, int n);

} // namespace tw
