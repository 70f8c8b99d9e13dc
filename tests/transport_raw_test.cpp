// MIDI on a byte-stream device: a pseudo-terminal and a FIFO made by the
// test, the bytes both ways, the devices that cannot be opened, and the
// reopening of a device that hung up.
#include "host/midi/open/midi_open.h"
#include "host/midi/raw/raw_transport.h"
#include "sim/sim_transport.h"
#include "tests/support/headless_host.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tw {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Tries `done` at once and then about every 2 ms. The deadline is looked at only after a failed
// try, so `done` runs at least once. Running out of time gives false and fails nothing by itself:
// the caller has to assert on it or compare what it collected.
template <class F> bool eventually(F done, int ms = 5000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Running out of time is not reported here: the bytes that did come are returned short, so the
// caller's comparison shows them. The size is tested before `receive`, so a byte beyond `n` stays
// in the transport for a later check to find.
Bytes receive_n(MidiTransport& t, std::size_t n) {
    Bytes got;
    eventually([&] {
        std::uint8_t b = 0;
        while (got.size() < n && t.receive(b))
            got.push_back(b);
        return got.size() >= n;
    });
    return got;
}

// The 5 s limit holds for each wait, not for the whole read. Each read asks only for what is still
// missing: if 3 of 8 bytes came first, the next asks for 5, and surplus bytes stay in the
// descriptor. Timeout, error and end of file all end it with a short result.
Bytes read_n(int fd, std::size_t n) {
    Bytes got;
    while (got.size() < n) {
        pollfd pf{fd, POLLIN, 0};
        if (poll(&pf, 1, 5000) <= 0) break;
        std::uint8_t b[256];
        ssize_t r = ::read(fd, b, std::min(sizeof b, n - got.size()));
        if (r <= 0) break;
        got.insert(got.end(), b, b + r);
    }
    return got;
}

// Keeps both ends open, so the terminal lives on whether or not a transport has its path open.
// `path` stays empty when no pseudo-terminal could be made.
struct Pty {
    int master = -1, slave = -1;
    std::string path;
    Pty() {
        char name[256];
        if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
    }
    // Closing the master is what hangs up whoever else has the slave open. The descriptors go back
    // to -1 so that the destructor, running after an explicit close, does not close numbers that
    // may by then belong to something else.
    void close() {
        if (master >= 0) ::close(master);
        if (slave >= 0) ::close(slave);
        master = slave = -1;
    }
    ~Pty() { close(); }
};

// A system exclusive frame of 24 bytes, many of them control characters to a terminal that is not
// raw: 0x11 and 0x13 start and stop output, 0x1A and 0x1C raise signals, 0x0D may become 0x0A.
const Bytes dump = {0xF0, 0x41, 0x30, 0x00, 0x05, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16,
                    0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x0A, 0x0D, 0x29, 0x0B, 0xF7};

TEST(RawTransport, CarriesBytesBothWaysUnchangedOnATerminal) {
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    std::string error, notice;
    auto t = RawTransport::open(nullptr, pty.path, MidiDirection::Both, error, notice, [] {});
    ASSERT_TRUE(t) << error;
    EXPECT_EQ(t->name(), "raw:" + pty.path);
    EXPECT_TRUE(t->connected());
    // 0x0A and 0x0D pass as they are: raw mode, no translation, no echo.
    ASSERT_EQ(::write(pty.master, dump.data(), dump.size()), ssize_t(dump.size()));
    EXPECT_EQ(receive_n(*t, dump.size()), dump);
    // If output were translated, 0x0A would go out as 0x0D 0x0A: the 8 bytes read back would end
    // in 0x0D 0x0D 0x0A and the 0xF7 would be missing.
    Bytes send = {0xF0, 0x41, 0x31, 0x00, 0x00, 0x0D, 0x0A, 0xF7};
    t->send(send.data(), send.size());
    EXPECT_EQ(read_n(pty.master, send.size()), send);
    std::uint8_t b = 0;
    EXPECT_FALSE(t->receive(b)); // nothing came back
}

TEST(RawTransport, DevicesThatCannotBeUsedAreNamedWithTheWayOut) {
    test::TempDir dir("tw-raw");
    std::string file = dir.path() + "/patch.jno";
    ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0644));
    const struct {
        const char* name;
        std::string port;
    } cases[] = {
        {"no such device", "raw:" + dir.path() + "/nothing"},
        {"an ordinary file", "raw:" + file},
        {"a directory", "raw:" + dir.path()},
        {"no path", "raw:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error, notice;
        auto t = open_midi(headless_host(), c.port, "", error, notice, open_simulation);
        EXPECT_FALSE(t);
        EXPECT_NE(error.find("raw:"), std::string::npos) << error;
        EXPECT_NE(error.find("--list-ports"), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

// A transport opened on a link to a pseudo-terminal: a device that hangs up
// and comes back as another one under the same path.
struct LinkedPty {
    // The order of the members counts: `link` is built from `dir`, and destruction runs backwards,
    // so the transport goes before the terminal and the folder it was opened on.
    test::TempDir dir{"tw-raw"};
    std::string link = dir.path() + "/juno";
    std::unique_ptr<Pty> first = std::make_unique<Pty>();
    std::unique_ptr<RawTransport> t;

    // A failed ASSERT leaves only this function, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE. It can run once per object, since symlink fails on a path that
    // exists.
    void open() {
        ASSERT_EQ(::symlink(first->path.c_str(), link.c_str()), 0);
        std::string error, notice;
        t = RawTransport::open(nullptr, link, MidiDirection::Both, error, notice, [] {});
        ASSERT_TRUE(t) << error;
    }
    // The link now names `next`.
    void relink(const Pty& next) {
        ::unlink(link.c_str());
        ASSERT_EQ(::symlink(next.path.c_str(), link.c_str()), 0);
    }
};

TEST(RawTransport, ReopensTheSamePathAfterAHangUp) {
    LinkedPty linked;
    ASSERT_NO_FATAL_FAILURE(linked.open());
    const std::unique_ptr<RawTransport>& t = linked.t;
    const std::unique_ptr<Pty>& first = linked.first;

    first->close(); // the other end hangs up
    ASSERT_TRUE(eventually([&] { return !t->connected(); }));
    Bytes lost = {0xC0, 0x01};
    // Dropped also means not kept for later: held-back bytes would reach the second terminal
    // first, and the read at the end would begin 0xC0 0x01.
    t->send(lost.data(), lost.size()); // dropped, harmlessly

    Pty second;
    ASSERT_NO_FATAL_FAILURE(linked.relink(second));
    ASSERT_TRUE(eventually([&] { return t->connected(); }, 5000));
    ASSERT_EQ(::write(second.master, dump.data(), dump.size()), ssize_t(dump.size()));
    EXPECT_EQ(receive_n(*t, dump.size()), dump);
    Bytes send = {0xF0, 0x41, 0x31, 0xF7};
    t->send(send.data(), send.size());
    EXPECT_EQ(read_n(second.master, send.size()), send);
}

// What a host whose wait polls the device does: poll ready_fd and hand over
// what the poll saw.
void host_wait(MidiTransport& t) {
    MidiHostWait& w = *t.host_wait();
    int fd = w.ready_fd();
    pollfd pf{fd, POLLIN, 0};
    // poll reports POLLHUP even when only POLLIN was asked for, so passing on `revents` tells the
    // transport of a hang-up as well as of data. Without a descriptor the wait is skipped.
    if (fd >= 0 && poll(&pf, 1, 50) > 0) w.take_ready(pf.revents);
}

// Like `receive_n`, but with a turn of the host's wait before each look, as the bytes come in
// through `take_ready` while the host does the reading.
Bytes host_receive_n(MidiTransport& t, std::size_t n) {
    Bytes got;
    eventually([&] {
        host_wait(t);
        std::uint8_t b = 0;
        while (got.size() < n && t.receive(b))
            got.push_back(b);
        return got.size() >= n;
    });
    return got;
}

TEST(RawTransport, TheHostsWaitReadsTheDeviceInOrderAcrossAHangUp) {
    LinkedPty linked;
    ASSERT_NO_FATAL_FAILURE(linked.open());
    const std::unique_ptr<RawTransport>& t = linked.t;
    const std::unique_ptr<Pty>& first = linked.first;
    EXPECT_EQ(t->last_arrival_ns(), -1);
    // Has to come before the first write, or the transport's own thread could take some of the
    // bytes.
    t->read_in_host_wait(true);
    ASSERT_GE(t->ready_fd(), 0);
    // In pieces: the transport's thread takes none of them.
    for (std::size_t at = 0; at < dump.size(); at += 10)
        ASSERT_GT(
            ::write(first->master, dump.data() + at, std::min<std::size_t>(10, dump.size() - at)),
            0);
    EXPECT_EQ(host_receive_n(*t, dump.size()), dump);
    EXPECT_GT(t->last_arrival_ns(), 0);

    first->close(); // the other end hangs up: the wait sees it
    // The wait runs inside the condition because in this mode it is the host's poll that notices
    // the hang-up.
    ASSERT_TRUE(eventually([&] {
        host_wait(*t);
        return !t->connected();
    }));
    EXPECT_EQ(t->ready_fd(), -1);
    Pty second; // the transport's thread reopens the path
    ASSERT_NO_FATAL_FAILURE(linked.relink(second));
    // The host's reading outlasts the reopening: the new device is offered through `ready_fd`
    // without being asked for again.
    ASSERT_TRUE(eventually([&] { return t->connected() && t->ready_fd() >= 0; }, 5000));
    ASSERT_EQ(::write(second.master, dump.data(), dump.size()), ssize_t(dump.size()));
    EXPECT_EQ(host_receive_n(*t, dump.size()), dump);

    // Handed back: the transport's thread reads again.
    t->read_in_host_wait(false);
    EXPECT_EQ(t->ready_fd(), -1);
    ASSERT_EQ(::write(second.master, dump.data(), dump.size()), ssize_t(dump.size()));
    // `receive_n` never runs the host's wait, so these bytes can only arrive through the
    // transport's thread.
    EXPECT_EQ(receive_n(*t, dump.size()), dump);
}

TEST(RawTransport, FifoIsReadOnlyWhenNamedForBothDirections) {
    test::TempDir dir("tw-raw");
    std::string fifo = dir.path() + "/midi";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string error, notice;
    auto t = RawTransport::open(nullptr, fifo, MidiDirection::Both, error, notice, [] {});
    ASSERT_TRUE(t) << error;
    EXPECT_NE(notice.find("--midi-out"), std::string::npos) << notice;
    Bytes send = {0xF0, 0x41, 0x31, 0xF7};
    t->send(send.data(), send.size()); // not handed back to itself
    // Opening a FIFO this way fails at once when nobody has it open for reading, so success also
    // shows that the transport holds the reading end.
    int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(w, 0);
    ASSERT_EQ(::write(w, dump.data(), dump.size()), ssize_t(dump.size()));
    ::close(w); // a writer going away is no hang-up
    EXPECT_EQ(receive_n(*t, dump.size()), dump);
    // Time for the transport to meet the end of file that a FIFO without writers gives, before
    // checking that it still counts as connected.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::uint8_t b = 0;
    EXPECT_FALSE(t->receive(b));
    EXPECT_TRUE(t->connected());
}

TEST(RawTransport, SeparateDevicesForInAndOut) {
    Pty in, out;
    std::string error, notice;
    auto t = open_midi(headless_host(), "raw:" + in.path, "raw:" + out.path, error, notice,
                       open_simulation);
    ASSERT_TRUE(t) << error;
    EXPECT_EQ(t->name(), "raw:" + in.path + " / raw:" + out.path);
    ASSERT_EQ(::write(in.master, dump.data(), dump.size()), ssize_t(dump.size()));
    EXPECT_EQ(receive_n(*t, dump.size()), dump);
    Bytes send = {0xF0, 0x41, 0x31, 0xF7};
    t->send(send.data(), send.size());
    EXPECT_EQ(read_n(out.master, send.size()), send);
    pollfd pf{in.master, POLLIN, 0};
    EXPECT_EQ(poll(&pf, 1, 50), 0); // nothing went to the input device
}

} // namespace
} // namespace tw
