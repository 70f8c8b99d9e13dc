/*
 * Carries bytes both ways over one descriptor, a pseudo-terminal's master or an opened device.
 * Opening sets the descriptor and then starts a thread, which hands what arrives to the receiver
 * until a wake pipe stops it or the line closes. Writes run on the caller's thread under a mutex;
 * a hang-up holds the same mutex while it stops the reader, replaces the pseudo-terminal and
 * starts a new reader.
 */
#include "app/junosim/junosim_fd_line.h"

#include "host/fd_io.h"
#include "host/midi/raw/raw_transport.h"
#include "host/monotonic.h"
#include "midi/messages.h"
#include "pc/midi_framer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace tw {

namespace {

constexpr int LINE_WRITE_WAIT_MS = 1000; // nobody reads the line: what is left is dropped

// The deadline is absolute, so a sleep resumed after a signal does not grow longer.
// clock_nanosleep returns its error instead of setting errno.
void sleep_until_ns(std::int64_t t) {
    timespec ts{static_cast<time_t>(t / 1'000'000'000), static_cast<long>(t % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

// Points `link` at `target`, replacing what was there in one step.
bool relink(const std::string& link, const std::string& target) {
    // symlink() refuses a name that exists, so a leftover temporary link is removed first.
    std::string tmp = link + ".new";
    ::unlink(tmp.c_str());
    if (::symlink(target.c_str(), tmp.c_str()) != 0) return false;
    return ::rename(tmp.c_str(), link.c_str()) == 0;
}

} // namespace

JunosimFdLine::~JunosimFdLine() {
    // The reader polls and reads fd_, so it is joined before the descriptors close.
    stop();
    if (fd_ >= 0) ::close(fd_);
    if (own_slave_ >= 0) ::close(own_slave_);
    if (!link_.empty()) ::unlink(link_.c_str());
}

std::string JunosimFdLine::make_pty() {
    int m = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0) {
        if (m >= 0) ::close(m);
        return std::string("cannot make a pseudo-terminal: ") + std::strerror(errno);
    }
    const char* name = ptsname(m);
    int s = name ? ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (s < 0) {
        ::close(m);
        return std::string("cannot open the pseudo-terminal's slave: ") + std::strerror(errno);
    }
    // Raw from the start: no echo of what junosim sends, no translation.
    termios t{};
    tcgetattr(s, &t);
    cfmakeraw(&t);
    tcsetattr(s, TCSANOW, &t);
    fcntl(m, F_SETFL, fcntl(m, F_GETFL) | O_NONBLOCK);
    slave_path_ = name;
    fd_ = m;
    // Both descriptors are stored before the link is tried, so the destructor still closes them if
    // that fails.
    own_slave_ = s;
    if (!link_.empty() && !relink(link_, slave_path_))
        return "cannot make the link " + link_ + ": " + std::strerror(errno);
    return "";
}

std::string JunosimFdLine::open_pty(const std::string& link) {
    pty_ = true;
    link_ = link;
    std::string e = make_pty();
    if (e.empty()) start();
    return e;
}

std::string JunosimFdLine::open_device(const std::string& path) {
    struct stat st {};
    bool fifo = ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    fd_ = raw_midi_open(path, fifo);
    if (fd_ < 0) return "cannot open " + path + ": " + std::strerror(errno);
    slave_path_ = path;
    start();
    return "";
}

void JunosimFdLine::start() {
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
    reader_ = std::thread([this] { run(); });
}

void JunosimFdLine::stop() {
    // No running reader means nothing to stop, so a repeated call does nothing.
    if (!reader_.joinable()) return;
    char b = 1;
    // The byte stays in the pipe, so a reader busy in the receiver finds it at its next poll.
    while (::write(wake_[1], &b, 1) < 0 && errno == EINTR) {
    }
    reader_.join();
    ::close(wake_[0]);
    ::close(wake_[1]);
    wake_[0] = wake_[1] = -1;
}

void JunosimFdLine::run() {
    std::uint8_t buf[4096];
    for (;;) {
        pollfd pf[2] = {{wake_[0], POLLIN, 0}, {fd_, POLLIN, 0}};
        if (poll(pf, 2, -1) < 0 && errno != EINTR) return;
        if (pf[0].revents) return;
        short ev = pf[1].revents;
        // Input is taken before a hang-up is considered, so bytes that arrived ahead of the close
        // are still delivered.
        if (ev & POLLIN) {
            ssize_t r = ::read(fd_, buf, sizeof buf);
            if (r > 0) {
                receiver_(buf, std::size_t(r));
                continue;
            }
            if (r < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        } else if (!(ev & (POLLHUP | POLLERR | POLLNVAL))) {
            // Reached when a signal interrupted poll: revents are still zero.
            continue;
        }
        std::fprintf(stderr, "junosim: %s was closed\n", slave_path_.c_str());
        return;
    }
}

void JunosimFdLine::write(const std::uint8_t* b, std::size_t n, bool paced) {
    std::lock_guard<std::mutex> lock(write_mutex_);
    if (fd_ < 0) return;
    if (!paced) {
        write_all(fd_, b, n, LINE_WRITE_WAIT_MS);
        return;
    }
    // Deadlines add up from t, not from each wake-up, so late wake-ups do not accumulate within a
    // call.
    std::int64_t t = std::max(monotonic_ns(), line_free_ns_);
    MidiFramer framer;
    std::size_t start = 0;
    for (std::size_t k = 0; k < n; ++k) {
        // For a three-byte message and two bytes of an unfinished one, k = 2 writes three bytes
        // and k = 4 writes the other two.
        if (!framer.feed(b[k]) && k + 1 < n) continue;
        write_all(fd_, b + start, k + 1 - start, LINE_WRITE_WAIT_MS); // a message, or the rest
        t += std::int64_t(k + 1 - start) * WIRE_BYTE_US * 1000;
        sleep_until_ns(t);
        start = k + 1;
    }
    line_free_ns_ = t;
}

std::string JunosimFdLine::hangup(std::int64_t ms) {
    if (!pty_) return "hangup: only a pseudo-terminal can hang up";
    std::lock_guard<std::mutex> lock(write_mutex_);
    stop();
    ::close(fd_);
    ::close(own_slave_);
    // If make_pty() then fails, write() returns early and the destructor closes nothing twice.
    fd_ = own_slave_ = -1;
    // The link goes before the wait, so that it does not name a freed terminal meanwhile.
    if (!link_.empty()) ::unlink(link_.c_str());
    if (ms > 0) usleep(static_cast<useconds_t>(ms * 1000));
    std::string e = make_pty();
    if (!e.empty()) return e;
    start();
    std::fprintf(stderr, "junosim: hung up; now serving %s\n", slave_path_.c_str());
    return "";
}

} // namespace tw
