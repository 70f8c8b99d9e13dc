#include "host/midi/raw/raw_transport.h"

#include "host/fd_io.h"
#include "host/monotonic.h"
#include "pc/host.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace tw {

namespace {

// A terminal (serial port, pseudo-terminal) passes every byte unchanged: no
// line editing, no echo, no character translation, no modem control lines.
void make_raw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &t);
}

} // namespace

int raw_midi_open(const std::string& path, bool fifo) {
    // A FIFO opened for writing alone fails while no reader is there, and one
    // opened for reading alone reports end of file whenever its writer goes;
    // opened for both it does neither (Linux).
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (!fifo && isatty(fd)) make_raw(fd);
    return fd;
}

std::unique_ptr<RawTransport> RawTransport::open(Host* host, const std::string& path,
                                                 MidiDirection dir, std::string& error,
                                                 std::string& notice,
                                                 std::function<void()> on_event) {
    if (!on_event && host) on_event = [host] { host->wake(); };
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = "cannot open MIDI device raw:" + path + ": " + std::strerror(errno) +
                " (see --list-ports)";
        return nullptr;
    }
    bool fifo = S_ISFIFO(st.st_mode);
    if (!fifo && !S_ISCHR(st.st_mode)) {
        error = "raw:" + path +
                " is not a MIDI device, serial port, FIFO or terminal (see --list-ports)";
        return nullptr;
    }
    int fd = raw_midi_open(path, fifo);
    if (fd < 0) {
        error = "cannot open MIDI device raw:" + path + ": " + std::strerror(errno) +
                " (see --list-ports)";
        return nullptr;
    }
    if (fifo && dir == MidiDirection::Both)
        notice = "raw:" + path +
                 " is a FIFO, which carries one direction: it is only read; "
                 "name another with --midi-out to send";
    std::unique_ptr<RawTransport> t(new RawTransport(path, dir, fifo, fd, std::move(on_event)));
    if (t->wake_[0] < 0) {
        error = "cannot start reading raw:" + path + ": " + std::strerror(errno);
        return nullptr;
    }
    t->reader_ = std::thread([p = t.get()] { p->run(); });
    return t;
}

RawTransport::RawTransport(std::string path, MidiDirection dir, bool fifo, int fd,
                           std::function<void()> on_event)
    : path_(std::move(path)), dir_(dir), fifo_(fifo), fd_(fd), on_event_(std::move(on_event)) {
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
}

RawTransport::~RawTransport() {
    if (reader_.joinable()) {
        stop_ = true;
        poke();
        reader_.join();
    }
    for (int p : wake_)
        if (p >= 0) ::close(p);
    if (fd_ >= 0) ::close(fd_);
}

void RawTransport::poke() {
    char b = 1;
    while (::write(wake_[1], &b, 1) < 0 && errno == EINTR) {
    }
}

void RawTransport::read_in_host_wait(bool on) {
    if (host_reads_.exchange(on) != on) poke();
}

int RawTransport::ready_fd() {
    if (!host_reads_) return -1;
    std::lock_guard<std::mutex> lock(fd_mutex_);
    return fd_;
}

void RawTransport::take_ready(short revents) {
    int fd = ready_fd();
    if (fd >= 0 && !readable(fd, revents)) lose();
}

// Under fd_mutex_, so that the descriptor cannot be closed (and its number
// given to another file) while it is read; a device gone is left to the
// reader thread or the host's wait to notice.
void RawTransport::take_held() {
    if (dir_ == MidiDirection::Out) return;
    std::lock_guard<std::mutex> lock(fd_mutex_);
    if (fd_ >= 0) readable(fd_, 0);
}

bool RawTransport::readable(int fd, short revents) {
    std::lock_guard<std::mutex> lock(read_mutex_);
    bool ok = read_available(fd);
    return ok && !(revents & (POLLHUP | POLLERR | POLLNVAL));
}

void RawTransport::tell() {
    if (on_event_) on_event_();
}

bool RawTransport::receive(std::uint8_t& byte) {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    if (!queue_.pop(byte)) return false;
    // The reads whose bytes are all taken or dropped are done with; the
    // first one left brought this byte (after an overflow, nearly).
    const std::uint64_t gone = ++taken_total_ + queue_.dropped();
    while (arrivals_.size() > 1 && arrivals_.front().first < gone)
        arrivals_.pop_front();
    if (!arrivals_.empty()) {
        last_arrival_ns_ = arrivals_.front().second;
        if (arrivals_.front().first <= gone) arrivals_.pop_front();
    }
    return true;
}

void RawTransport::send(const std::uint8_t* msg, std::size_t n) {
    // A FIFO read by this transport would hand its own messages back to it.
    bool writes = dir_ == MidiDirection::Out || (!fifo_ && dir_ == MidiDirection::Both);
    if (!writes || !connected_) return;
    std::lock_guard<std::mutex> lock(fd_mutex_);
    // A full device may hold a message up RAW_WRITE_WAIT_MS; what is left
    // then is dropped (a device gone is noticed by the reader thread).
    if (fd_ >= 0) write_all(fd_, msg, n, RAW_WRITE_WAIT_MS);
}

bool RawTransport::read_available(int fd) {
    std::uint8_t buf[4096];
    // A flood that never lets up could keep this loop reading for ever (the
    // window's wait calls it too): after a queue's worth, the next poll goes on.
    for (std::size_t taken = 0; taken < MIDI_RECEIVE_LIMIT;) {
        ssize_t r = ::read(fd, buf, sizeof buf);
        if (r > 0) {
            if (dir_ != MidiDirection::Out) {
                std::lock_guard<std::mutex> lock(queue_mutex_);
                queue_.push(buf, std::size_t(r));
                queued_total_ += std::size_t(r);
                arrivals_.emplace_back(queued_total_, monotonic_ns());
                // Each read queued one byte at least: no more reads than
                // bytes are remembered, however long the reader lags.
                while (arrivals_.size() > queue_.size() + 1)
                    arrivals_.pop_front();
            }
            // Less than asked for: all there was (the next poll tells of more).
            if (std::size_t(r) < sizeof buf) return true;
            taken += std::size_t(r);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && errno == EAGAIN) return true;
        return false; // end of file (a hung-up terminal) or an error (a device gone)
    }
    return true;
}

void RawTransport::lose() {
    {
        std::lock_guard<std::mutex> lock(fd_mutex_);
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    connected_ = false;
    poke(); // the reader thread reopens it
    tell();
}

bool RawTransport::reopen() {
    int fd = raw_midi_open(path_, fifo_);
    if (fd < 0) return false;
    {
        std::lock_guard<std::mutex> lock(fd_mutex_);
        fd_ = fd;
    }
    connected_ = true;
    tell();
    return true;
}

// Waits for bytes, a hang-up or the end; no fixed-interval polling while the
// device is there. While it is gone, tries to reopen it once a second. While
// the host's wait reads the device, waits only to be told otherwise.
void RawTransport::run() {
    for (;;) {
        if (stop_) return;
        int fd = -1;
        {
            std::lock_guard<std::mutex> lock(fd_mutex_);
            fd = fd_;
        }
        const bool watch = fd >= 0 && !host_reads_;
        pollfd pf[2] = {{wake_[0], POLLIN, 0}, {fd, POLLIN, 0}};
        int n = poll(pf, watch ? 2 : 1, fd >= 0 ? -1 : RAW_REOPEN_INTERVAL_MS);
        if (n < 0 && errno != EINTR) return;
        if (pf[0].revents) {
            char buf[64];
            while (::read(wake_[0], buf, sizeof buf) > 0) {
            }
            continue; // stop, or a change of who reads
        }
        if (fd < 0) {
            if (n == 0) reopen();
            continue;
        }
        if (!watch || !pf[1].revents) continue;
        if (readable(fd, pf[1].revents))
            tell();
        else
            lose();
    }
}

} // namespace tw
