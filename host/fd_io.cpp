/*
 * Writes a whole buffer by repeating write() on what is left, with poll() between tries while the
 * descriptor is full.
 */
#include "host/fd_io.h"

#include "host/monotonic.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <unistd.h>

namespace tw {

bool write_all(int fd, const void* bytes, std::size_t n, int wait_ms) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    // One deadline for the whole call, so waits add up: with wait_ms 100, 30 ms spent in one
    // poll() leave at most 70.
    const std::int64_t give_up = monotonic_ns() / 1'000'000 + wait_ms;
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w > 0) {
            p += w;
            n -= static_cast<std::size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w == 0 || errno != EAGAIN) return false;
        std::int64_t left = give_up - monotonic_ns() / 1'000'000;
        if (left <= 0) return false;
        pollfd pf{fd, POLLOUT, 0};
        if (poll(&pf, 1, static_cast<int>(left)) <= 0) return false;
    }
    return true;
}

} // namespace tw
