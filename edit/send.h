// What editing sends to the synthesizer, no faster than the MIDI wire
// carries it, so that a burst of key repeats reaches it whole and in order.
#pragma once

#include <cstdint>

namespace tw {

void sendchange(int pp, std::uint8_t value); // a parameter change on the send channel
void sendwhole();                            // the record as a patch send
void send_reset();                           // the line idle (tests)

} // namespace tw
