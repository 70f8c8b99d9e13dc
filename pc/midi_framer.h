// Splits a MIDI byte stream into whole messages, the way an interface or a
// MIDI library sees where each message ends: status bytes, data byte counts,
// running status, System Exclusive up to 0xF7, realtime bytes on their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tw {

// Bytes of one message a framer keeps unless told otherwise. A System
// Exclusive message has no length limit on the wire; past this its bytes are
// only counted, so a message that never ends cannot take up memory.
constexpr std::size_t MIDI_FRAMER_KEEP = 64 * 1024;

struct MidiFramer {
    explicit MidiFramer(std::size_t keep = MIDI_FRAMER_KEEP) : keep_(keep) {}
    // Feeds one byte; returns true when a message is complete, then msg()
    // holds it (until the next feed). A realtime byte (0xF8..0xFF) completes
    // as a one-byte message of its own and leaves the message in progress as
    // it was. A status byte ends an unfinished message (which is dropped);
    // data bytes with no status to belong to are dropped.
    bool feed(std::uint8_t b);
    // The last completed message: its first keep() bytes.
    const std::vector<std::uint8_t>& msg() const { return done_; }
    // The length the last completed message had on the wire; more than
    // msg().size() when it was longer than the framer keeps.
    std::uint64_t length() const { return done_length_; }
    bool truncated() const { return done_length_ > done_.size(); }
    // Bytes of the message in progress so far (kept or only counted).
    std::uint64_t open_length() const { return cur_length_; }
    std::size_t keep() const { return keep_; }
    // True while a message has begun and is not complete yet.
    bool in_message() const { return cur_length_ > 0; }
    // True while a System Exclusive message has begun and 0xF7 has not come.
    bool in_sysex() const { return sysex_; }
    // Forgets everything, running status included.
    void reset();

  private:
    void start(std::uint8_t status);
    void add(std::uint8_t b);
    bool complete();

    std::size_t keep_;               // bytes of one message kept at most
    std::vector<std::uint8_t> cur_;  // the message being gathered (its first keep_ bytes)
    std::vector<std::uint8_t> done_; // the last completed message
    std::uint64_t cur_length_ = 0;   // bytes of the message being gathered
    std::uint64_t done_length_ = 0;  // bytes the last completed message had
    std::uint8_t running_ = 0;       // channel status for running status, 0 = none
    int need_ = 0;                   // data bytes still expected by cur_
    bool sysex_ = false;             // cur_ is a System Exclusive message
};

// Data bytes a message with this status byte carries (-1 for System Exclusive,
// whose length is open until 0xF7; 0 for realtime and the one-byte commons).
int midi_data_count(std::uint8_t status);

} // namespace tw
