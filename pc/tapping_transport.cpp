#include "pc/tapping_transport.h"

#include <utility>

namespace tw {

bool TappingTransport::receive(std::uint8_t& byte) {
    if (!inner().receive(byte)) return false;
    if (!tapped_) take(&byte, 1);
    return true;
}

bool TappingTransport::tap_arrivals(ArrivalTap tap) {
    if (!tapped_) return inner().tap_arrivals(std::move(tap));
    // The port swaps its one tap under its lock: no byte is taken twice or
    // missed by this decorator, and an emptied outer tap is called no more.
    if (!tap)
        return inner().tap_arrivals([this](const std::uint8_t* b, std::size_t n) { take(b, n); });
    return inner().tap_arrivals(
        [this, outer = std::move(tap)](const std::uint8_t* b, std::size_t n) {
            take(b, n);
            outer(b, n);
        });
}

void TappingTransport::start_taking() {
    tapped_ = inner().tap_arrivals([this](const std::uint8_t* b, std::size_t n) { take(b, n); });
}

void TappingTransport::stop_taking() {
    if (tapped_) inner().tap_arrivals({});
    tapped_ = false;
}

} // namespace tw
