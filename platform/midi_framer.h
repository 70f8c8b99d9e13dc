// Splits a MIDI byte stream into whole messages, the way an interface or a
// MIDI library sees where each message ends: status bytes, data byte counts,
// running status, System Exclusive up to 0xF7, realtime bytes on their own.
#pragma once

#include <cstdint>
#include <vector>

namespace tw {

struct MidiFramer {
    // Feeds one byte; returns true when a message is complete, then msg()
    // holds it (until the next feed). A realtime byte (0xF8..0xFF) completes
    // as a one-byte message of its own and leaves the message in progress as
    // it was. A status byte ends an unfinished message (which is dropped);
    // data bytes with no status to belong to are dropped.
    bool feed(std::uint8_t b);
    // The last completed message.
    const std::vector<std::uint8_t>& msg() const { return done_; }
    // True while a message has begun and is not complete yet.
    bool in_message() const { return !cur_.empty(); }
    // True while a System Exclusive message has begun and 0xF7 has not come.
    bool in_sysex() const { return sysex_; }
    // Forgets everything, running status included.
    void reset();

  private:
    std::vector<std::uint8_t> cur_;  // the message being gathered
    std::vector<std::uint8_t> done_; // the last completed message
    std::uint8_t running_ = 0;       // channel status for running status, 0 = none
    int need_ = 0;                   // data bytes still expected by cur_
    bool sysex_ = false;             // cur_ is a System Exclusive message
};

// Data bytes a message with this status byte carries (-1 for System Exclusive,
// whose length is open until 0xF7; 0 for realtime and the one-byte commons).
int midi_data_count(std::uint8_t status);

} // namespace tw
