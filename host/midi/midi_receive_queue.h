// The bytes a transport has received and the interface has not read yet,
// bounded. A MIDI interface that is fed faster than it is read must lose
// something; this queue loses whole messages, never parts of one, so that the
// start of one message is never joined to the data bytes of another.
#pragma once

#include "pc/midi_transport.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

namespace tw {

// Received bytes a transport holds for the interface: a second of the
// fastest virtual port the editor keeps up with, twenty of the MIDI wire.
constexpr std::size_t MIDI_RECEIVE_LIMIT = 64 * 1024;

// Not thread-safe: the transport guards it with its own lock.
class MidiReceiveQueue {
  public:
    explicit MidiReceiveQueue(std::size_t limit = MIDI_RECEIVE_LIMIT) : limit_(limit) {}

    // Bytes as they came from the device. When the queue is full the oldest
    // whole messages that the reader has not begun make room; a message that
    // fills the queue alone is given up, and what follows it is dropped up to
    // the next status byte, where the stream is in step again.
    void push(const std::uint8_t* bytes, std::size_t n);
    // What push() is given goes to `tap` first, all of it, as it came (the
    // transport's tap_arrivals).
    void set_tap(ArrivalTap tap) { tap_ = std::move(tap); }
    bool pop(std::uint8_t& byte);
    void clear();

    std::size_t size() const { return bytes_.size(); }
    std::uint64_t dropped() const { return dropped_; } // bytes lost to overflow so far

  private:
    void push_byte(std::uint8_t b);
    bool drop_oldest(bool incoming_starts);
    void drop_newest();

    std::size_t limit_;
    std::deque<std::uint8_t> bytes_;
    std::deque<std::uint64_t> starts_; // stream positions of the status bytes in bytes_
    std::uint64_t head_ = 0;           // stream position of bytes_.front()
    std::uint64_t dropped_ = 0;
    bool skipping_ = false; // dropping bytes until the next status byte
    ArrivalTap tap_;
};

// tap_arrivals for a transport whose received bytes all go through `queue`,
// which it guards with `lock`.
inline bool tap_queue(std::mutex& lock, MidiReceiveQueue& queue, ArrivalTap tap) {
    std::lock_guard<std::mutex> held(lock);
    queue.set_tap(std::move(tap));
    return true;
}

} // namespace tw
