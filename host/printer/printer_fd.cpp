/*
 * Output to a path through non-blocking descriptors, with the waiting done here in short slices
 * that keep the window served. PathPrinter opens its descriptor at a job's first write and passes
 * the bytes to print_all; a status read between jobs opens and closes one of its own. print_all
 * and drain share one stall rule: progress renews the deadline, so a slow printer may take its
 * time while a stuck one is given up.
 */
#include "host/printer/printer_fd.h"

#include "pc/printer.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace tw {

namespace {

using Steady = std::chrono::steady_clock;

Steady::time_point stall_limit() {
    return Steady::now() + std::chrono::milliseconds(PRINTER_STALL_MS);
}

// Waits one slice for the descriptor to take bytes, serving the window.
void wait_slice(int fd) {
    // drain passes -1: poll then has nothing to watch and simply sleeps for one slice.
    pollfd pf{fd, POLLOUT, 0};
    ::poll(&pf, fd >= 0 ? 1 : 0, PRINTER_SLICE_MS);
    printer_keep_alive();
}

} // namespace

int open_for_printing(const char* path, int extra_flags) {
    return ::open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | extra_flags, 0666);
}

bool print_all(int fd, const char* bytes, unsigned n) {
    Steady::time_point give_up = stall_limit();
    while (n > 0) {
        ssize_t w = ::write(fd, bytes, n);
        if (w > 0) {
            bytes += w;
            n -= unsigned(w);
            give_up = stall_limit();
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        // Only EAGAIN, a full buffer, is worth waiting for.
        if (w == 0 || errno != EAGAIN) return false;
        if (Steady::now() >= give_up) return false;
        wait_slice(fd);
    }
    return true;
}

// Closing a terminal line waits until its output has gone out, for as long as
// that takes: the wait is made here instead, bounded in the same way.
bool drain(int fd) {
    if (!::isatty(fd)) return true;
    Steady::time_point give_up = stall_limit();
    int left = 0;
    while (::ioctl(fd, TIOCOUTQ, &left) == 0 && left > 0) {
        int before = left;
        if (Steady::now() >= give_up) return false;
        wait_slice(-1);
        // Only a shrinking queue renews the deadline: 300 bytes falling to 280 does, 300 staying
        // at 300 does not.
        if (::ioctl(fd, TIOCOUTQ, &left) == 0 && left < before) give_up = stall_limit();
    }
    return true;
}

bool close_fd(int& fd) {
    if (fd < 0) return true;
    int rc = ::close(fd);
    // Forgotten even when close fails: Linux has released the number by then, and a second close
    // could hit another file.
    fd = -1;
    return rc == 0 || errno == EINTR;
}

void discard_fd(int& fd) {
    if (fd >= 0 && ::isatty(fd)) ::tcflush(fd, TCOFLUSH);
    close_fd(fd);
}

int PathPrinter::status() {
    if (fd_ >= 0) return status_of(fd_);
    int fd = open_for_printing(path_.c_str(), flags_);
    if (fd < 0) return lpt_absent;
    const int s = status_of(fd);
    close_fd(fd);
    return s;
}

bool PathPrinter::write(const char* bytes, unsigned n) {
    if (fd_ < 0) {
        fd_ = open_for_printing(path_.c_str(), flags_);
        if (fd_ < 0) return false;
        opened_for_job(fd_);
    }
    return print_all(fd_, bytes, n);
}

} // namespace tw
