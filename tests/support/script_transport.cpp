#include "tests/support/script_transport.h"

namespace tw::test {

ScriptTransport::ScriptTransport(Host& host) : host_(host) {
    host_.add_timed(this);
}

ScriptTransport::~ScriptTransport() {
    host_.remove_timed(this);
}

void ScriptTransport::at(std::int64_t t_us, const Bytes& bytes) {
    for (std::uint8_t b : bytes)
        schedule_.emplace(t_us, b);
}

std::int64_t ScriptTransport::paced(std::int64_t t_us, const Bytes& bytes, std::int64_t gap_us) {
    std::int64_t t = t_us;
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        t = t_us + std::int64_t(k) * gap_us;
        schedule_.emplace(t, bytes[k]);
    }
    return t;
}

void ScriptTransport::arrive(std::int64_t now_us) {
    while (!schedule_.empty() && schedule_.begin()->first <= now_us) {
        queue_.push_back(schedule_.begin()->second);
        schedule_.erase(schedule_.begin());
        if (tap_) tap_(&queue_.back(), 1);
    }
}

bool ScriptTransport::receive(std::uint8_t& byte) {
    arrive(host_.now_us());
    if (queue_.empty()) return false;
    byte = queue_.front();
    queue_.pop_front();
    return true;
}

std::int64_t ScriptTransport::next_deadline_us() {
    return schedule_.empty() ? -1 : schedule_.begin()->first;
}

// Runs inside the host's wait on the editor's thread: no wake() needed.
void ScriptTransport::service(std::int64_t now_us) {
    arrive(now_us);
}

} // namespace tw::test
