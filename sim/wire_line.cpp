/*
 * Stamps each byte with its arrival time and hands bytes out in order once that time has come.
 */
#include "sim/wire_line.h"

namespace tw {

void WireLine::put(const std::uint8_t* b, std::size_t n, std::int64_t now_us) {
    // A busy line continues after its last byte; an idle one starts now.
    std::int64_t t = free_at > now_us ? free_at : now_us;
    for (std::size_t k = 0; k < n; ++k) {
        if (paced) t += WIRE_BYTE_US;
        bytes.emplace_back(t, b[k]);
    }
    free_at = t;
}

bool WireLine::take(std::uint8_t& b, std::int64_t now_us) {
    if (bytes.empty() || bytes.front().first > now_us) return false;
    b = bytes.front().second;
    bytes.pop_front();
    return true;
}

void WireLine::clear() {
    bytes.clear();
    free_at = 0;
}

} // namespace tw
