/*
 * Bytes that arrive() reports through arrived() queue up in order until receive() takes them.
 */
#include "pc/timed_transport.h"

#include <utility>

namespace tw {

TimedTransport::TimedTransport(Host& host) : host_(host) {
    host_.add_timed(this);
}

TimedTransport::~TimedTransport() {
    host_.remove_timed(this);
}

bool TimedTransport::receive(std::uint8_t& byte) {
    // Picks up bytes already due, even with no host wait in between.
    arrive(host_.now_us());
    if (queue_.empty()) return false;
    byte = queue_.front();
    queue_.pop_front();
    return true;
}

bool TimedTransport::tap_arrivals(ArrivalTap tap) {
    tap_ = std::move(tap);
    return true;
}

void TimedTransport::arrived(std::uint8_t byte) {
    queue_.push_back(byte);
    // A tapped byte still stays queued for receive().
    if (tap_) tap_(&byte, 1);
}

} // namespace tw
