/*
 * Builds and parses the 24-byte patch messages. The three builders share message(), which frames
 * the bytes and copies the body in. Reading goes the other way: begins_as_patch() filters by
 * prefix, then read_juno_message() checks length, end and data bytes before it fills any field but
 * kind and problem.
 */
#include "bank/patch.h"

#include "midi/messages.h"

#include <cstdio>

namespace tw {

namespace {

// The masks keep both values in range by wrapping: slot 128 becomes 0, and channel 17, passed as
// 16, becomes channel byte 0.
PatchMessage message(std::uint8_t type, int channel_byte, int number, const PatchBody& body) {
    PatchMessage m{};
    frame_message(m.data(), type, static_cast<std::uint8_t>(channel_byte & 0x0F),
                  static_cast<std::uint8_t>(number & 0x7F), DUMP_END);
    for (std::size_t k = 0; k < PATCH_BODY_LENGTH; ++k)
        m[DUMP_SLIDERS + k] = body[k];
    return m;
}

} // namespace

std::string hex_byte(std::uint8_t b) {
    char s[8];
    std::snprintf(s, sizeof s, "0x%02X", b);
    return s;
}

PatchMessage dump_message(int slot, const PatchBody& body, int channel) {
    return message(PATCH_DUMP, channel - 1, slot, body);
}

PatchMessage patch_file_message(const PatchBody& body) {
    return message(PATCH_DUMP, 0, 0, body);
}

PatchMessage send_message(int channel, const PatchBody& body) {
    return message(PATCH_SEND, channel - 1, 0, body);
}

bool begins_as_patch(const std::uint8_t* msg, std::size_t n) {
    if (n < 1 || msg[MSG_START] != SYSEX_START) return false;
    if (n > MSG_MAKER && msg[MSG_MAKER] != ROLAND_ID) return false;
    return n <= MSG_TYPE || msg[MSG_TYPE] == PATCH_DUMP || msg[MSG_TYPE] == PATCH_SEND;
}

JunoMessage read_juno_message(const std::uint8_t* msg, std::size_t n) {
    JunoMessage m;
    // With fewer than three bytes the type may be unseen, so the message stays `other`, not `bad`.
    if (n < 3 || !begins_as_patch(msg, n)) return m;
    m.kind = JunoMessage::bad;
    if (n < DUMP_LENGTH) {
        m.problem = "is cut short (" + std::to_string(n) + " of 24 bytes)";
        return m;
    }
    // The length check above makes byte 23 readable here.
    if (msg[n - 1] != SYSEX_END || n > DUMP_LENGTH) {
        m.problem = "lacks its F7 (byte 23 is " + hex_byte(msg[DUMP_END]) + ")";
        return m;
    }
    // Starts past the F0 and stops before the F7, the two status bytes that belong.
    for (std::size_t k = 1; k < DUMP_END; ++k)
        if (is_status(msg[k])) {
            m.problem = "has a data byte of " + hex_byte(msg[k]) + " at byte " + std::to_string(k);
            return m;
        }
    m.kind = msg[MSG_TYPE] == PATCH_DUMP ? JunoMessage::dump : JunoMessage::send;
    m.slot = msg[DUMP_PATCH];
    m.channel = (msg[MSG_CHANNEL] & 0x0F) + 1;
    for (std::size_t k = 0; k < PATCH_BODY_LENGTH; ++k)
        m.body[k] = msg[DUMP_SLIDERS + k];
    return m;
}

} // namespace tw
