// What the file and device destinations share: a destination behind a path
// and its descriptor's chores. The descriptor never blocks: a printer that
// stops taking bytes (a FIFO nobody reads, a printer off line, a serial line
// held by XOFF) keeps the editor waiting at most PRINTER_STALL_MS with no
// byte taken, and the window and the signals are served meanwhile.
#pragma once

#include "pc/printer.h"

#include <string>
#include <utility>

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

// A destination behind a path: opened with `open_flags` (besides
// open_for_printing's) at the first write of a job and held to the job's end,
// which the destination says how to close. Between jobs its status is read
// on a descriptor opened for the look alone.
class PathPrinter : public PrinterDestination {
  public:
    int status() override;
    bool write(const char* bytes, unsigned n) override;

  protected:
    PathPrinter(std::string path, int open_flags) : path_(std::move(path)), flags_(open_flags) {}
    virtual int status_of(int fd) = 0;  // the status on an open descriptor
    virtual void opened_for_job(int) {} // the descriptor a job was just opened on
    int fd_ = -1;                       // open from the first write of a job to its end

  private:
    const std::string path_;
    const int flags_;
};

} // namespace tw
