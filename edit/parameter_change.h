// One parameter change, whether the synthesizer sent it or the keyboard made
// it: into the patch record, then into the live-change column.
#pragma once

#include <cstdint>

namespace tw {

// `pp` 0x00..0x0F sets that slider, 0x10 and 0x11 a whole switch byte; other
// numbers have no field and store nothing. The cell of the entry (and the
// envelope graph for an envelope slider) is then redrawn.
void takechange(int pp, std::uint8_t value);

} // namespace tw
