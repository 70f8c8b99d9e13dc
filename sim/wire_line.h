// A MIDI line as the receiving end sees it: bytes put on it arrive one after
// another, each one wire byte time after the one before (31250 baud, ten bits
// a byte), or all at once when pacing is off.
#pragma once

#include "midi/messages.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

namespace tw {

struct WireLine {
    bool paced = true;                                       // wire rate, else at once
    std::deque<std::pair<std::int64_t, std::uint8_t>> bytes; // arrival time, byte
    std::int64_t free_at = 0; // when the last byte put on the line has arrived

    // Puts bytes on the line at `now_us`, behind those still travelling.
    void put(const std::uint8_t* b, std::size_t n, std::int64_t now_us);
    // The next byte that has arrived by `now_us`.
    bool take(std::uint8_t& b, std::int64_t now_us);
    // When the next byte arrives; < 0 when the line is empty.
    std::int64_t next_arrival_us() const { return bytes.empty() ? -1 : bytes.front().first; }
    void clear();
};

} // namespace tw
