#include "pc/midi_framer.h"

#include "pc/midi_wire.h"

#include <algorithm>

namespace tw {

int midi_data_count(std::uint8_t status) {
    switch (status & 0xF0) {
    case PROGRAM_CHANGE:
    case 0xD0: // channel pressure
        return 1;
    case SYSEX_START: // the system messages
        break;
    default: // note off/on, poly pressure, control change, pitch bend
        return 2;
    }
    switch (status) {
    case SYSEX_START:
        return -1;
    case 0xF1: // time code quarter frame
    case 0xF3: // song select
        return 1;
    case 0xF2: // song position
        return 2;
    default: // tune request, undefined, 0xF7 and the realtime bytes
        return 0;
    }
}

void MidiFramer::reset() {
    cur_.clear();
    done_.clear();
    cur_length_ = 0;
    done_length_ = 0;
    running_ = 0;
    need_ = 0;
    sysex_ = false;
}

void MidiFramer::start(std::uint8_t status) {
    cur_.clear();
    cur_length_ = 0;
    add(status);
}

void MidiFramer::add(std::uint8_t b) {
    if (cur_.size() < keep_) {
        // Grown by hand so that the capacity, too, stays within keep_.
        if (cur_.size() == cur_.capacity())
            cur_.reserve(std::min(keep_, std::max<std::size_t>(16, 2 * cur_.capacity())));
        cur_.push_back(b);
    }
    ++cur_length_;
}

bool MidiFramer::complete() {
    done_.swap(cur_);
    done_length_ = cur_length_;
    cur_.clear();
    cur_length_ = 0;
    return true;
}

bool MidiFramer::feed(std::uint8_t b) {
    if (is_realtime(b)) { // on its own, the message in progress untouched
        done_.assign(1, b);
        done_length_ = 1;
        return true;
    }
    if (is_status(b)) {
        if (b == SYSEX_END) {
            if (!sysex_) { // an end of exclusive with no start: stray
                cur_.clear();
                cur_length_ = 0;
                return false;
            }
            add(b);
            sysex_ = false;
            return complete();
        }
        start(b);
        sysex_ = b == SYSEX_START;
        need_ = midi_data_count(b);
        if (b < SYSEX_START)
            running_ = b;
        else
            running_ = 0; // system common messages cancel running status
        return need_ == 0 ? complete() : false;
    }
    // A data byte.
    if (sysex_) {
        add(b);
        return false;
    }
    if (cur_length_ == 0) {
        if (running_ == 0) return false; // no status to belong to
        start(running_);
        need_ = midi_data_count(running_);
    }
    add(b);
    if (--need_ > 0) return false;
    return complete();
}

} // namespace tw
