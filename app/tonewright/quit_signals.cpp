#include "app/tonewright/quit_signals.h"

#include "pc/host.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace tw {

namespace {

constexpr int caught[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
constexpr unsigned char stop_byte = 0; // no signal has number 0
// How long a start-up that a signal interrupted may still take to finish.
constexpr std::chrono::milliseconds start_up_grace{1000};

volatile int handler_fd = -1; // the write end of the pipe, for the handler

// Only write(), which is async-signal-safe: the host is told on the thread.
void on_signal(int sig) {
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    if (handler_fd >= 0 && ::write(handler_fd, &b, 1) < 0) {
        // The pipe is full: a quit is already on its way.
    }
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(Host& host, std::function<bool()> started)
    : host_(host), started_(std::move(started)) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) pipe_[0] = pipe_[1] = -1;
    handler_fd = pipe_[1];
    if (pipe_[0] >= 0) thread_ = std::thread([this] { run(); });
    for (int k = 0; k < int(std::size(caught)); ++k) {
        struct sigaction sa = {};
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sa.sa_handler = caught[k] == SIGPIPE ? SIG_IGN : on_signal;
        // Without the pipe (no descriptors left) the signals keep their defaults.
        if (caught[k] != SIGPIPE && pipe_[0] < 0) sa.sa_handler = SIG_DFL;
        ::sigaction(caught[k], &sa, &previous_[k]);
    }
}

QuitSignals::~QuitSignals() {
    for (int k = 0; k < int(std::size(caught)); ++k)
        ::sigaction(caught[k], &previous_[k], nullptr);
    if (thread_.joinable()) {
        const unsigned char b = stop_byte;
        while (::write(pipe_[1], &b, 1) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    handler_fd = -1;
    for (int fd : pipe_)
        if (fd >= 0) ::close(fd);
}

void QuitSignals::run() {
    for (;;) {
        pollfd pf{pipe_[0], POLLIN, 0};
        if (::poll(&pf, 1, -1) < 0 && errno != EINTR) return;
        unsigned char b = 0;
        while (::read(pipe_[0], &b, 1) == 1) {
            if (b == stop_byte) return;
            host_.request_quit();
            if (started_ && !started_() && !end_a_stuck_start_up(b)) return;
        }
    }
}

// False when the stop byte came meanwhile: the program is ending by itself.
bool QuitSignals::end_a_stuck_start_up(int sig) {
    constexpr auto step = std::chrono::milliseconds(10);
    for (auto waited = step * 0; waited < start_up_grace; waited += step) {
        if (started_()) return true;
        pollfd pf{pipe_[0], POLLIN, 0};
        unsigned char b = 0;
        if (::poll(&pf, 1, int(step.count())) > 0 && ::read(pipe_[0], &b, 1) == 1 && b == stop_byte)
            return false;
    }
    if (started_()) return true;
    const char* name = sigabbrev_np(sig);
    char line[96];
    int n = std::snprintf(line, sizeof line, "tonewright: ended by SIG%s during start-up\n",
                          name ? name : "?");
    if (n > 0 && ::write(2, line, std::size_t(n)) < 0) {
        // Nowhere to say it.
    }
    ::_exit(1);
}

} // namespace tw
