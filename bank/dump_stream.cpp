/*
 * Collects bytes in feed() until a status byte ends a System Exclusive message, then has finish()
 * judge it and leave a patch's result in last_.
 */
#include "bank/dump_stream.h"

#include "midi/messages.h"

namespace tw {

namespace {

constexpr std::size_t GATHER_LIMIT = 64; // more than any patch message needs

} // namespace

bool DumpStream::finish(bool whole) {
    in_sysex_ = false;
    if (!begins_as_patch(msg_.data(), msg_.size()) || msg_.size() <= MSG_TYPE) return false;
    if (whole) {
        last_ = read_juno_message(msg_.data(), msg_.size());
        return last_.kind != JunoMessage::other;
    }
    last_ = JunoMessage{};
    last_.kind = JunoMessage::bad;
    last_.problem =
        "is cut short (" + std::to_string(msg_.size()) + " of 24 bytes, then another message)";
    return true;
}

bool DumpStream::feed(std::uint8_t b) {
    if (b >= FIRST_REALTIME) return false;
    if (!is_status(b)) {
        // Bytes past the limit are dropped, so an endless message cannot grow msg_.
        if (in_sysex_ && msg_.size() < GATHER_LIMIT) msg_.push_back(b);
        return false;
    }
    if (b == SYSEX_END) {
        if (!in_sysex_) return false;
        msg_.push_back(b);
        return finish(true);
    }
    // One F0 can end a broken dump and start another: judge msg_ before it is overwritten.
    bool ended = in_sysex_ && finish(false);
    if (b == SYSEX_START) {
        msg_.assign(1, b);
        in_sysex_ = true;
    }
    return ended;
}

} // namespace tw
