#include "platform/midi_framer.h"

namespace tw {

int midi_data_count(std::uint8_t status) {
    switch (status & 0xF0) {
    case 0xC0: // program change
    case 0xD0: // channel pressure
        return 1;
    case 0xF0:
        break;
    default: // note off/on, poly pressure, control change, pitch bend
        return 2;
    }
    switch (status) {
    case 0xF0:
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
    running_ = 0;
    need_ = 0;
    sysex_ = false;
}

bool MidiFramer::feed(std::uint8_t b) {
    if (b >= 0xF8) { // realtime: on its own, the message in progress untouched
        done_.assign(1, b);
        return true;
    }
    if (b & 0x80) {
        if (b == 0xF7) {
            if (!sysex_) { // an end of exclusive with no start: stray
                cur_.clear();
                return false;
            }
            cur_.push_back(b);
            done_.swap(cur_);
            cur_.clear();
            sysex_ = false;
            return true;
        }
        cur_.assign(1, b);
        sysex_ = b == 0xF0;
        need_ = midi_data_count(b);
        if (b < 0xF0)
            running_ = b;
        else
            running_ = 0; // system common messages cancel running status
        if (need_ == 0) {
            done_.swap(cur_);
            cur_.clear();
            return true;
        }
        return false;
    }
    // A data byte.
    if (sysex_) {
        cur_.push_back(b);
        return false;
    }
    if (cur_.empty()) {
        if (running_ == 0) return false; // no status to belong to
        cur_.assign(1, running_);
        need_ = midi_data_count(running_);
    }
    cur_.push_back(b);
    if (--need_ > 0) return false;
    done_.swap(cur_);
    cur_.clear();
    return true;
}

} // namespace tw
