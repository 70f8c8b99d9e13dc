// What every part that reads or writes the MIDI wire knows of its bytes: a
// byte's time on the wire, where status bytes begin, System Exclusive's two
// ends, and the real-time bytes, which may stand anywhere, inside a message
// too. The MPU-401's interface model, the framer, the host's MIDI back ends,
// the bank reader and the Juno-106 messages read them here.
#pragma once

#include <cstdint>

namespace tw {

// One byte on the MIDI wire: a start bit, eight data bits and a stop bit at
// 31250 baud.
constexpr std::int64_t WIRE_BYTE_US = 320;

constexpr std::uint8_t DATA_LIMIT = 0x80; // data bytes lie below; a status byte has bit 7 set
constexpr std::uint8_t SYSEX_START =
    0xF0;                                // also the first system status: below it, channel messages
constexpr std::uint8_t SYSEX_END = 0xF7; // the end of a System Exclusive message
constexpr std::uint8_t PROGRAM_CHANGE = 0xC0; // the high nibble; the low one is the channel
constexpr std::uint8_t FIRST_REALTIME = 0xF8; // 0xF8 to 0xFF: real-time, one byte each
constexpr std::uint8_t TIMING_CLOCK = 0xF8;
constexpr std::uint8_t ACTIVE_SENSING = 0xFE;

constexpr bool is_status(std::uint8_t b) {
    return b >= DATA_LIMIT;
}
constexpr bool is_realtime(std::uint8_t b) {
    return b >= FIRST_REALTIME;
}
// The bytes MIDI libraries drop on input, as the interface does: they come
// many times a second and carry nothing the editor reads.
constexpr bool is_clock_or_sensing(std::uint8_t b) {
    return b == TIMING_CLOCK || b == ACTIVE_SENSING;
}

} // namespace tw
