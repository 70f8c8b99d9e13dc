#include "tests/support/stalled_printers.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace tw::test {

namespace {

// Writes until the descriptor takes no more; returns the bytes it took.
long fill(int fd) {
    char block[256] = {};
    long total = 0;
    for (ssize_t w; (w = ::write(fd, block, sizeof block)) > 0;)
        total += w;
    return total;
}

} // namespace

StalledFifo::StalledFifo(const std::string& path) : path_(path) {
    if (::mkfifo(path.c_str(), 0600) != 0) return;
    reader_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) {
        fill(writer);
        ::close(writer);
    }
}

StalledFifo::~StalledFifo() {
    if (reader_ >= 0) ::close(reader_);
    ::unlink(path_.c_str());
}

StalledPty::StalledPty() {
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master_, &slave, name, nullptr, nullptr) != 0) {
        master_ = -1;
        return;
    }
    path_ = name;
    // Kept open: the kernel lets a terminal's buffered output go when its
    // last writer closes it.
    slave_ = slave;
    // As the printer writes it: unprocessed, which lets the kernel buffer more.
    termios t{};
    if (::tcgetattr(slave_, &t) == 0) {
        t.c_oflag &= ~tcflag_t(OPOST);
        ::tcsetattr(slave_, TCSANOW, &t);
    }
    int fl = ::fcntl(slave_, F_GETFL);
    ::fcntl(slave_, F_SETFL, fl | O_NONBLOCK);
    // The kernel moves a terminal's output on to the other end's buffer a
    // little later, which makes room again: filled until it stays full, and
    // from then on whenever room appears.
    for (int quiet = 0; quiet < 3;) {
        quiet = fill(slave_) > 0 ? 0 : quiet + 1;
        ::usleep(20'000);
    }
    filler_ = std::thread([this] {
        while (!stop_) {
            fill(slave_);
            ::usleep(5'000);
        }
    });
}

StalledPty::~StalledPty() {
    stop_ = true;
    if (filler_.joinable()) filler_.join();
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
}

SilentServer::SilentServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0 ||
        ::pipe2(stop_, O_CLOEXEC) != 0)
        return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
}

SilentServer::~SilentServer() {
    if (thread_.joinable()) {
        char b = 1;
        if (::write(stop_[1], &b, 1) == 1)
            thread_.join();
        else
            thread_.detach();
    }
    for (int fd : accepted_)
        ::close(fd);
    for (int fd : {listener_, stop_[0], stop_[1]})
        if (fd >= 0) ::close(fd);
}

// Takes each connection and holds it open, reading nothing, answering nothing.
void SilentServer::run() {
    for (;;) {
        pollfd pf[2] = {{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        if (::poll(pf, 2, -1) < 0 && errno != EINTR) return;
        if (pf[0].revents) return;
        if (pf[1].revents) {
            int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) accepted_.push_back(c);
        }
    }
}

} // namespace tw::test
