// Patch dumps picked out of a live MIDI stream, as a synthesizer sends them
// when its patch buttons are pressed: program changes, notes and clock
// between them pass by; a dump that a status byte cuts short, or that is
// not 24 bytes, is reported instead of taken.
#pragma once

#include "bank/patch.h"

#include <cstdint>
#include <vector>

namespace tw {

class DumpStream {
  public:
    // Feeds one received byte; true when it ended a patch dump, a patch send
    // or a broken one, which last() then holds.
    bool feed(std::uint8_t b);
    const JunoMessage& last() const { return last_; }

  private:
    bool finish(bool whole);
    std::vector<std::uint8_t> msg_; // the System Exclusive message being gathered
    bool in_sysex_ = false;
    JunoMessage last_;
};

} // namespace tw
