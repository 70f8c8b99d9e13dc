/*
 * Opens a descriptor non-blocking and then clears that flag, and closes one so that a second call
 * does nothing.
 */
#include "platform/host/printer/printer_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tw {

int open_for_printing(const char* path, int extra_flags) {
    int fd = ::open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | extra_flags, 0666);
    if (fd < 0) return -1;
    int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool close_fd(int& fd) {
    if (fd < 0) return true;
    int rc = ::close(fd);
    fd = -1;
    // An interrupted close counts as done and is not retried.
    return rc == 0 || errno == EINTR;
}

} // namespace tw
