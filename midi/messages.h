// The three Roland System Exclusive messages that the editor and the Juno-106
// exchange, defined once: the patch dump (received when a patch button is
// pressed), the parameter change (received when a slider or switch moves) and
// the patch send (the editor's patch going out). Incoming messages are read
// where they lie in mdata, so every position is also an index into mdata.
#pragma once

#include "pc/midi_wire.h"

#include <cstdint>

namespace tw {

// The frame that all three share: SYSEX_START (byte 0), the maker, the type,
// the channel ..., SYSEX_END (the last byte); every byte between lies below
// DATA_LIMIT.
constexpr std::uint8_t ROLAND_ID = 0x41; // byte 1: Roland's maker number
constexpr int MSG_START = 0;             // position of SYSEX_START
constexpr int MSG_MAKER = 1;             // position of the maker number
constexpr int MSG_TYPE = 2;              // position of the message type
constexpr int MSG_CHANNEL = 3;           // position of the channel byte: MIDI channel - 1

// Message types (byte 2).
constexpr std::uint8_t PATCH_DUMP = 0x30;       // received: a whole patch
constexpr std::uint8_t PATCH_SEND = 0x31;       // sent: a whole patch
constexpr std::uint8_t PARAMETER_CHANGE = 0x32; // received: one slider value or switch byte

constexpr int SLIDER_COUNT = 16; // slider values in a dump or send, in parameter-number order

// Patch dump, type 0x30, 24 bytes.
constexpr int DUMP_PATCH = 4;   // the synthesizer's patch number, into data[0]
constexpr int DUMP_SLIDERS = 5; // the sixteen slider values, 5 to 20, into data[1..16]
constexpr int DUMP_SW1 = 21;    // switch byte SW1
constexpr int DUMP_SW2 = 22;    // switch byte SW2
constexpr int DUMP_END = 23;    // SYSEX_END
constexpr int DUMP_LENGTH = 24;

// Parameter change, type 0x32, 7 bytes.
constexpr int CHANGE_NUMBER = 4; // parameter number
constexpr int CHANGE_VALUE = 5;  // the slider value, or the whole switch byte
constexpr int CHANGE_END = 6;    // SYSEX_END
constexpr int CHANGE_LENGTH = 7;
constexpr std::uint8_t PARAM_SW1 = 0x10;  // parameter number of switch byte SW1
constexpr std::uint8_t PARAM_SW2 = 0x11;  // parameter number of switch byte SW2
constexpr std::uint8_t PARAM_LAST = 0x11; // the highest number with a field in data

// Patch send, type 0x31, 24 bytes; bytes 5 to 22 as in the dump.
constexpr int SEND_ZERO = 4;    // always 0x00 where the dump has the patch number
constexpr int SEND_SLIDERS = 5; // data[1..16]
constexpr int SEND_SW1 = 21;    // data[26], the raw SW1
constexpr int SEND_SW2 = 22;    // data[27], the raw SW2
constexpr int SEND_END = 23;    // SYSEX_END
constexpr int SEND_LENGTH = 24;

// The first bytes of a message of `type` ending in `end`: SYSEX_START,
// Roland's number, the type, the channel byte (the MIDI channel - 1) and, for a
// dump or a send, `patch` at the place of the patch number; and SYSEX_END at
// `end` (< 0: the end is left as it is). What stands between is the caller's.
inline void frame_message(std::uint8_t* msg, std::uint8_t type, std::uint8_t channel_byte,
                          std::uint8_t patch, int end = -1) {
    msg[MSG_START] = SYSEX_START;
    msg[MSG_MAKER] = ROLAND_ID;
    msg[MSG_TYPE] = type;
    msg[MSG_CHANNEL] = channel_byte;
    msg[DUMP_PATCH] = patch;
    if (end >= 0) msg[end] = SYSEX_END;
}

} // namespace tw
