// One Juno-106 patch as a bank keeps it, and the three 24-byte messages that
// carry it: the patch dump with its slot (what the synthesizer sends and a
// bank file holds), the patch file (a dump with channel and slot 0, as the
// editor saves it) and the patch send (type 0x31, what the editor sends).
#pragma once

#include "pc/patch_library.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tw {

// Bytes 5 to 22 of a dump or a send: the sixteen slider values, SW1, SW2;
// what the PC's library port carries too.
constexpr std::size_t PATCH_BODY_LENGTH = LIB_BODY_SIZE;
using PatchBody = std::array<std::uint8_t, PATCH_BODY_LENGTH>;
using PatchMessage = std::array<std::uint8_t, 24>;

PatchMessage dump_message(int slot, const PatchBody& body,
                          int channel = 1);                    // type 0x30; channel 1..16
PatchMessage patch_file_message(const PatchBody& body);        // a dump with slot 0
PatchMessage send_message(int channel, const PatchBody& body); // type 0x31; channel 1..16

// What a whole System Exclusive message (0xF0 to 0xF7) is to a bank.
struct JunoMessage {
    enum Kind {
        other, // not a Juno-106 patch: another maker's, a parameter change ...
        dump,  // a patch dump (type 0x30): `slot` and `body`
        send,  // a manual-mode patch send (type 0x31): `body`, no slot
        bad    // begins as a dump or a send but is not whole: `problem`
    } kind = other;
    int slot = 0;
    int channel = 1; // the MIDI channel (1..16) its channel byte names: the synthesizer's
    PatchBody body{};
    std::string problem; // for `bad`: what is wrong, as "is cut short (20 of 24 bytes)"
};

JunoMessage read_juno_message(const std::uint8_t* msg, std::size_t n);

// A byte as the bank's messages name it: "0x7F".
std::string hex_byte(std::uint8_t b);

// True when a message that begins with these bytes (at least the first) is
// a Juno-106 patch dump or send: 0xF0, Roland, type 0x30 or 0x31. Bytes not
// there yet count as matching.
bool begins_as_patch(const std::uint8_t* msg, std::size_t n);

} // namespace tw
