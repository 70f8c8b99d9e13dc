// Writing to a file descriptor: every byte, through interrupted calls, and
// on a descriptor that does not block, waiting while it is full.
#pragma once

#include <cstddef>

namespace tw {

// Writes all `n` bytes to `fd`. A full non-blocking descriptor is waited on
// for at most `wait_ms` in all (0: not at all). False when a write failed or
// the descriptor stayed full; what was not written is then dropped.
bool write_all(int fd, const void* bytes, std::size_t n, int wait_ms);

} // namespace tw
