// File-descriptor chores shared by the file and device destinations. The
// descriptor never blocks: a printer that stops taking bytes (a FIFO nobody
// reads, a printer off line, a serial line held by XOFF) keeps the editor
// waiting at most PRINTER_STALL_MS with no byte taken, and the window and the
// signals are served meanwhile.
#pragma once

namespace tw {

constexpr int PRINTER_STALL_MS = 2000; // no byte taken for this long: the printer refused
constexpr int PRINTER_SLICE_MS = 20;   // between looks at a printer that keeps us waiting

// Opens for writing without waiting for a reader or a device (FIFO, printer
// port); -1 on failure.
int open_for_printing(const char* path, int extra_flags);
// All n bytes written to a printer opened by open_for_printing, serving the
// window while it is full (fd_io's write_all waits without doing so); false
// when the printer refused, or took nothing for PRINTER_STALL_MS.
bool print_all(int fd, const char* bytes, unsigned n);
// A terminal line's output queue sent on (as above); true for other files.
bool drain(int fd);
bool close_fd(int& fd);   // false when the close reported an error
void discard_fd(int& fd); // closes without waiting for what a terminal line still holds

} // namespace tw
