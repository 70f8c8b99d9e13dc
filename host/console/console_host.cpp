/*
 * Runs a command's waits on poll(), over a pipe to itself, standard input and a deadline. wake()
 * writes a byte into the pipe, which ends the block() under way, or the next one if none is. Once
 * watch_input() has turned it on, block() also gathers standard input in input_ until take_input()
 * empties it. The saved terminal settings and the host that signals reach are shared by the whole
 * process.
 */
#include "host/console/console_host.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace tw {

namespace {

std::atomic<ConsoleHost*> signalled{nullptr}; // the host that Ctrl+C and SIGTERM end
termios saved_terminal{};

extern "C" void on_signal(int) {
    if (ConsoleHost* h = signalled.load()) h->request_quit();
}

} // namespace

ConsoleHost::ConsoleHost() {
    // Neither end blocks: wake() may run in a signal handler, and the drain in block() must stop
    // at an empty pipe.
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
}

ConsoleHost::~ConsoleHost() {
    if (signalled.load() == this) {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        signalled.store(nullptr);
    }
    if (terminal_saved_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    for (int fd : wake_)
        if (fd >= 0) close(fd);
}

std::int64_t ConsoleHost::now_us() {
    return (monotonic_ns() - start_ns_) / 1000;
}

void ConsoleHost::wake() {
    if (wake_[1] >= 0) {
        char b = 1;
        ssize_t ignored = write(wake_[1], &b, 1); // a full pipe already wakes
        (void)ignored;
    }
}

void ConsoleHost::sleep_ms(unsigned ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void ConsoleHost::catch_signals() {
    signalled.store(this);
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

void ConsoleHost::watch_input(bool keys) {
    // A job in the background of its terminal would be stopped by reading it.
    if (isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) != getpgrp()) return;
    watching_ = true;
    if (keys && isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_terminal) == 0) {
        termios t = saved_terminal;
        // ISIG stays as it was, so Ctrl+C can still raise SIGINT.
        t.c_lflag &= tcflag_t(~(ICANON | ECHO));
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        terminal_saved_ = tcsetattr(STDIN_FILENO, TCSANOW, &t) == 0;
    }
}

std::string ConsoleHost::take_input() {
    std::string s;
    s.swap(input_);
    return s;
}

void ConsoleHost::read_input() {
    char buf[256];
    ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    // Zero bytes mean the end of the input. That or a lasting error makes block() leave the
    // descriptor out, which could otherwise be ready at every call.
    if (n > 0)
        input_.append(buf, std::size_t(n));
    else if (n == 0 || (errno != EINTR && errno != EAGAIN))
        input_ended_ = true;
}

void ConsoleHost::block(std::int64_t deadline_us) {
    pollfd fds[2] = {{wake_[0], POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    const nfds_t count = watching_ && !input_ended_ ? 2 : 1;
    int timeout = -1;
    if (deadline_us >= 0) {
        std::int64_t left = deadline_us - now_us();
        // Rounded up to whole milliseconds: 1,500 us left waits 2 ms, and 300 us waits 1 ms
        // instead of spinning with a timeout of 0.
        timeout = left <= 0 ? 0 : int((left + 999) / 1000);
    }
    if (::poll(fds, count, timeout) <= 0) return;
    char drain[64];
    while (read(wake_[0], drain, sizeof drain) > 0)
        continue;
    if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) read_input();
}

} // namespace tw
