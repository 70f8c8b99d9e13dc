// The host's monotonic clock (CLOCK_MONOTONIC): it never steps, so waits and
// timeouts measured on it hold across a change of the wall-clock time.
#pragma once

#include <cstdint>
#include <time.h>

namespace tw {

// Nanoseconds since an arbitrary start (the machine's boot on Linux).
inline std::int64_t monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

} // namespace tw
