/*
 * Hands scheduled bytes to the receiving side once the host's time reaches them. The schedule is
 * ordered by time: at() and paced() fill it, next_deadline_us() reports its earliest entry, and
 * service() delivers everything due.
 */
#include "tests/support/script_transport.h"

namespace tw::test {

void ScriptTransport::at(std::int64_t t_us, const Bytes& bytes) {
    for (std::uint8_t b : bytes)
        schedule_.emplace(t_us, b);
}

std::int64_t ScriptTransport::paced(std::int64_t t_us, const Bytes& bytes, std::int64_t gap_us) {
    std::int64_t t = t_us;
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        // With a gap of 320, the third byte comes at t_us + 640.
        t = t_us + std::int64_t(k) * gap_us;
        schedule_.emplace(t, bytes[k]);
    }
    // Without bytes this is t_us itself.
    return t;
}

void ScriptTransport::arrive(std::int64_t now_us) {
    while (!schedule_.empty() && schedule_.begin()->first <= now_us) {
        // Copied first, since erasing invalidates the entry.
        const std::uint8_t b = schedule_.begin()->second;
        schedule_.erase(schedule_.begin());
        arrived(b);
    }
}

std::int64_t ScriptTransport::next_deadline_us() {
    return schedule_.empty() ? -1 : schedule_.begin()->first;
}

// Runs inside the host's wait on the editor's thread: no wake() needed.
void ScriptTransport::service(std::int64_t now_us) {
    arrive(now_us);
}

} // namespace tw::test
