// File-descriptor chores shared by the file and device destinations.
#pragma once

namespace tw {

// Opens for writing without waiting for a reader or a device (FIFO, printer
// port); the descriptor then blocks on writes as a printer stream does.
int open_for_printing(const char* path, int extra_flags);
bool close_fd(int& fd); // false when the close reported an error

} // namespace tw
