#include "host/midi/midi_receive_queue.h"

#include "pc/midi_wire.h"

namespace tw {

namespace {

// A status byte begins a message; running status, realtime bytes and the
// end of exclusive belong to the message they arrive in.
bool starts_message(std::uint8_t b) {
    return is_status(b) && b < SYSEX_END;
}

} // namespace

void MidiReceiveQueue::push(const std::uint8_t* bytes, std::size_t n) {
    if (tap_ && n > 0) tap_(bytes, n);
    for (std::size_t k = 0; k < n; ++k)
        push_byte(bytes[k]);
}

void MidiReceiveQueue::push_byte(std::uint8_t b) {
    const bool starts = starts_message(b);
    if (skipping_ && !starts) {
        ++dropped_;
        return;
    }
    skipping_ = false;
    while (bytes_.size() >= limit_)
        if (!drop_oldest(starts)) {
            if (starts) { // what is left is the rest of a message the reader has begun
                dropped_ += bytes_.size();
                head_ += bytes_.size();
                bytes_.clear();
                break;
            }
            drop_newest();
            skipping_ = true;
            ++dropped_;
            return;
        }
    if (starts) starts_.push_back(head_ + bytes_.size());
    bytes_.push_back(b);
}

// Drops the oldest message that the reader has not begun; the message it is
// reading (the bytes before the first status byte) stays in front. The
// message still arriving is dropped only when `incoming_starts` ends it.
bool MidiReceiveQueue::drop_oldest(bool incoming_starts) {
    if (starts_.empty()) return false;
    const std::uint64_t tail = head_ + bytes_.size();
    const std::uint64_t from = starts_.front();
    const std::uint64_t to = starts_.size() > 1 ? starts_[1] : tail;
    if (to == tail && !incoming_starts) return false;
    const std::uint64_t begun = from - head_;
    // The begun bytes close up to the kept ones, whose positions stay.
    bytes_.erase(bytes_.begin() + begun, bytes_.begin() + (to - head_));
    head_ = to - begun;
    starts_.pop_front();
    dropped_ += to - from;
    return true;
}

// Drops the message still arriving, as far as it is queued and not begun.
void MidiReceiveQueue::drop_newest() {
    if (starts_.empty()) return;
    const std::uint64_t from = starts_.back();
    const std::uint64_t tail = head_ + bytes_.size();
    bytes_.erase(bytes_.begin() + (from - head_), bytes_.end());
    starts_.pop_back();
    dropped_ += tail - from;
}

bool MidiReceiveQueue::pop(std::uint8_t& byte) {
    if (bytes_.empty()) return false;
    byte = bytes_.front();
    bytes_.pop_front();
    if (!starts_.empty() && starts_.front() == head_) starts_.pop_front();
    ++head_;
    return true;
}

void MidiReceiveQueue::clear() {
    head_ += bytes_.size();
    bytes_.clear();
    starts_.clear();
    skipping_ = false;
}

} // namespace tw
