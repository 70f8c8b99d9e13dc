// The MPU-401 stand-in under the editor's port routines: commands and UART
// mode, one whole message per read, sleeping instead of spinning, and the
// bounded wait for the first byte at start-up.
#include "core/state.h"
#include "host/midi/raw/raw_transport.h"
#include "midi/io401.h"
#include "midi/midi.h"
#include "pc/mpu401.h"
#include "pc/pc.h"
#include "tests/support/headless_host.h"
#include "tests/support/pc_reset.h"
#include "tests/support/script_transport.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tw {
namespace {

using test::Bytes;
using test::ScriptTransport;

const Bytes dump = {0xF0, 0x41, 0x30, 0x00, 0x05, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16,
                    0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x29, 0x0B, 0xF7};
const Bytes dump2 = {0xF0, 0x41, 0x30, 0x00, 0x06, 0x70, 0x61, 0x52, 0x43, 0x34, 0x25, 0x16,
                     0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x51, 0x10, 0xF7};
const Bytes change = {0xF0, 0x41, 0x32, 0x00, 0x05, 0x40, 0xF7};

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}

Bytes slice(const Bytes& b, std::size_t from, std::size_t to) {
    return Bytes(b.begin() + from, b.begin() + to);
}

Bytes cutoff_change(std::uint8_t v) {
    return {0xF0, 0x41, 0x32, 0x00, 0x05, v, 0xF7};
}

class Mpu401Test : public ::testing::Test {
  protected:
    void SetUp() override {
        tw::test::reset_pc();
        test::pc().mpu.connect(&wire);
    }
    void TearDown() override { test::pc().mpu.connect(nullptr); }

    void enter_uart() {
        ASSERT_EQ(putcmd(0xFF), 0xFE);
        ASSERT_EQ(putcmd(0x3F), 0xFE);
    }

    // Reads as the main loop does until a second after the last byte
    // scheduled; returns what each read that stored bytes stored.
    std::vector<Bytes> read_all(ScriptTransport& from) {
        std::int64_t end = std::max(headless_host().now_us(), from.last_scheduled_us()) + 1'000'000;
        headless_host().at(end, [] { test::pc().keyboard.push('.'); });
        std::vector<Bytes> reads;
        while (!test::pc().keyboard.waiting()) {
            int n = getmidi();
            if (n > 0) reads.emplace_back(mdata, mdata + n);
        }
        getch();
        return reads;
    }

    // The main loop's wait: a read beginning with 0xF0, or a key.
    static void main_loop_wait() {
        for (;;) {
            if (getmidi() > 0 && mdata[0] == 0xF0) break;
            if (kbhit()) break;
        }
    }

    ScriptTransport wire;
};

TEST_F(Mpu401Test, EachReadGathersExactlyOneMessage) {
    struct Part {
        std::int64_t t_us;
        Bytes bytes;
        bool paced; // one byte every 320 us, else all at once
    };
    Bytes sweep;
    std::vector<Bytes> sweep_reads;
    for (std::uint8_t v = 0; v < 40; ++v) {
        sweep = cat({sweep, cutoff_change(v)});
        sweep_reads.push_back(cutoff_change(v));
    }
    Bytes big(1500, 0x55);
    big.front() = 0xF0;
    big.back() = 0xF7;
    const std::int64_t t0 = 1000;
    const std::int64_t head_end = t0 + 4 * WIRE_BYTE_US; // the 5th byte of a change
    const struct {
        const char* name;
        std::vector<Part> parts;
        std::vector<Bytes> want;
    } cases[] = {
        {"a SysEx with a 20 ms gap inside is one read",
         {{t0, slice(change, 0, 5), true}, {head_end + 20'000, slice(change, 5, 7), true}},
         {change}},
        {"a gap of 80 ms gives the SysEx up; the rest is a read of its own",
         {{t0, slice(change, 0, 5), true}, {head_end + 80'000, slice(change, 5, 7), true}},
         {slice(change, 0, 5), slice(change, 5, 7)}},
        {"program change then dump, as a patch button sends them",
         {{t0, cat({{0xC0, 0x05}, dump}), true}},
         {{0xC0, 0x05}, dump}},
        {"two dumps back to back at the wire rate",
         {{t0, cat({dump, dump2}), true}},
         {dump, dump2}},
        {"two dumps arriving together", {{t0, cat({dump, dump2}), false}}, {dump, dump2}},
        {"running-status notes before a SysEx",
         {{t0, cat({{0x90, 0x3C, 0x40, 0x3E, 0x40}, change}), true}},
         {{0x90, 0x3C, 0x40}, {0x3E, 0x40}, change}},
        {"timing clock inside a SysEx and active sensing after it are dropped",
         {{t0, {0xF0, 0x41, 0xF8, 0x32, 0x00, 0xF8, 0x05, 0x40, 0xF7, 0xFE}, true},
          {t0 + 100'000, {0xFE}, false}},
         {change}},
        {"a start and a reset inside a SysEx are dropped; between messages they are read",
         {{t0, {0xF0, 0x41, 0xFA, 0x32, 0x00, 0x05, 0xFF, 0x40, 0xF7, 0xFC}, true}},
         {change, {0xFC}}},
        {"a status byte cutting a SysEx short starts a read of its own",
         {{t0, {0xF0, 0x41, 0x30, 0x00, 0xC0, 0x05}, true}},
         {{0xF0, 0x41, 0x30, 0x00}, {0xC0, 0x05}}},
        {"stray data bytes do not join the dump after them",
         {{t0, cat({{0x10, 0x20}, dump}), true}},
         {{0x10}, {0x20}, dump}},
        {"a 1500-byte SysEx fills one read and its rest comes with the next",
         {{t0, cat({{0xC0, 0x01}, big}), true}},
         {{0xC0, 0x01}, slice(big, 0, 1000), slice(big, 1000, 1500)}},
        {"a fast slider sweep: every change on its own, the last one last",
         {{t0, sweep, false}},
         sweep_reads},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        headless_host().reset();
        state_reset();
        test::switch_on(&wire);
        enter_uart();
        for (const Part& p : t.parts) {
            if (p.paced)
                wire.paced(p.t_us, p.bytes);
            else
                wire.at(p.t_us, p.bytes);
        }
        EXPECT_EQ(read_all(wire), t.want);
    }
}

// After a message's last byte the reader's next wait reports nothing at all
// its 255 status reads, though the next message is already there; the reads
// count one by one, and whatever access comes next (a further status read
// after the wait, a data read or a command in the middle of it) finds the
// interface as if each of those reads had been made.
TEST_F(Mpu401Test, TheWaitAfterAMessageReportsNothingForAllItsReads) {
    enum class Then { status, data, reset };
    const struct {
        const char* name;
        int reads; // status reads of the wait after the message
        Then then;
        std::uint8_t want;        // what the access after them gives
        std::uint8_t want_status; // the status read after that
    } cases[] = {
        {"all 255, then the next wait's first read", 255, Then::status, 0x00, 0x00},
        {"254, then the wait's last read", 254, Then::status, 0x80, 0x00},
        {"one, then a data read", 1, Then::data, 0xF0, 0x00},
        {"a hundred, then a data read", 100, Then::data, 0xF0, 0x00},
        {"a hundred, then a reset", 100, Then::reset, 0x00,
         0x80}, // nothing comes outside UART mode
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        headless_host().reset();
        test::switch_on(&wire);
        enter_uart();
        wire.at(headless_host().now_us(), cat({cutoff_change(1), cutoff_change(2)}));
        for (std::uint8_t b : cutoff_change(1)) {
            ASSERT_EQ(inportb(MPU_STAT) & MPU_DSR, 0);
            ASSERT_EQ(inportb(MPU_DATA), b);
        }
        const std::uint64_t before = test::pc().mpu.status_reads;
        for (int k = 0; k < t.reads; ++k)
            ASSERT_EQ(inportb(MPU_STAT), 0x80) << "read " << k + 1;
        EXPECT_EQ(test::pc().mpu.status_reads - before, std::uint64_t(t.reads));
        switch (t.then) {
        case Then::status:
            EXPECT_EQ(inportb(MPU_STAT), t.want);
            break;
        case Then::data:
            EXPECT_EQ(inportb(MPU_DATA), t.want);
            break;
        case Then::reset:
            outportb(MPU_STAT, 0xFF);
            EXPECT_EQ(inportb(MPU_STAT), t.want); // the acknowledge waits
            EXPECT_EQ(inportb(MPU_DATA), 0xFE);
            break;
        }
        EXPECT_EQ(inportb(MPU_STAT), t.want_status);
        EXPECT_EQ(headless_host().now_us(), 0) << "no read slept";
    }
}

// On a loaded machine the thread that reads the device may be held up past
// the byte gap while the rest of a message, sent in time, waits in the
// device: that is no gap, and the message is read whole. Here nobody reads
// the device (the transport leaves it to a host's wait that never comes), as
// if that thread never ran; a message cut short on the line is still given up.
TEST_F(Mpu401Test, BytesHeldInTheDeviceByAReaderHeldUpAreNoGap) {
    test::TempDir dir("tw-mpu");
    const std::string fifo = dir.path() + "/midi";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string error, notice;
    auto t = RawTransport::open(nullptr, fifo, MidiDirection::In, error, notice, [] {});
    ASSERT_TRUE(t) << error;
    t->read_in_host_wait(true);
    const int device = t->ready_fd();
    ASSERT_GE(device, 0);
    const int line = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(line, 0);
    test::pc().mpu.connect(t.get());
    enter_uart();
    auto write_line = [&](const Bytes& b) {
        ASSERT_EQ(::write(line, b.data(), b.size()), ssize_t(b.size()));
    };
    const struct {
        const char* name;
        Bytes taken, held; // read before the read begins; left waiting in the device
        std::vector<Bytes> want;
    } cases[] = {
        {"the rest of a dump held in the device", slice(dump, 0, 5), slice(dump, 5, 24), {dump}},
        {"a dump cut short, then nothing", slice(dump, 0, 5), {}, {slice(dump, 0, 5)}},
        {"a dump cut short, then a change", slice(dump, 0, 5), change, {slice(dump, 0, 5), change}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_line(c.taken);
        pollfd pf{device, POLLIN, 0};
        ASSERT_EQ(poll(&pf, 1, 5000), 1);
        t->take_ready(pf.revents); // as the host's wait does
        write_line(c.held);
        headless_host().after(1'000'000, [] { test::pc().keyboard.push('.'); });
        std::vector<Bytes> reads;
        while (!test::pc().keyboard.waiting()) {
            int n = getmidi();
            if (n > 0) reads.emplace_back(mdata, mdata + n);
            if (!c.held.empty() && poll(&pf, 1, 0) == 1) t->take_ready(pf.revents);
        }
        getch();
        EXPECT_EQ(reads, c.want);
    }
    test::pc().mpu.connect(&wire);
    ::close(line);
}

TEST_F(Mpu401Test, CommandsModesAndWhatPassesOutsideUartMode) {
    EXPECT_EQ(inportb(0x331) & 0x40, 0); // can always take a byte
    wire.at(0, {0x90, 0x3C, 0x40});      // before UART mode: never reaches the editor
    EXPECT_EQ(putcmd(0xFF), 0xFE);
    EXPECT_EQ(getdata(), -1);
    EXPECT_EQ(putcmd(0x3F), 0xFE);
    EXPECT_EQ(wire.pending(), 0u);
    EXPECT_EQ(wire.modes, std::vector<bool>{true});
    EXPECT_EQ(putcmd(0x3F), 0xFE); // already in UART mode: acknowledged, nothing changes
    EXPECT_EQ(wire.modes, std::vector<bool>{true});
    EXPECT_EQ(putcmd(0xAC), -1); // other commands are ignored in UART mode, without a sleep
    EXPECT_EQ(headless_host().blocks, 0);

    wire.at(1000, change);
    EXPECT_EQ(read_all(wire), std::vector<Bytes>{change});

    EXPECT_EQ(putcmd(0xFF), 0xFE); // the exit sequence leaves UART mode
    EXPECT_EQ(wire.modes, (std::vector<bool>{true, false}));
    EXPECT_EQ(putcmd(0xAC), 0xFE); // outside UART mode the card acknowledges its commands
    putdata(0xF0);
    putdata(0xF7);
    EXPECT_TRUE(wire.sent.empty());
    wire.at(headless_host().now_us(), dump);
    EXPECT_EQ(getdata(), -1); // dropped, and no sleep: nothing can arrive
    EXPECT_EQ(wire.pending(), 0u);
    EXPECT_EQ(inportb(0x331) & 0x40, 0);
}

TEST_F(Mpu401Test, WrittenBytesLeaveAsWholeMessages) {
    enter_uart();
    channel = 3;
    data[1] = 0x7F;
    sendpatch();
    ASSERT_EQ(wire.sent.size(), 1u);
    EXPECT_EQ(wire.sent[0].size(), 24u);
    EXPECT_EQ(slice(wire.sent[0], 0, 6), (Bytes{0xF0, 0x41, 0x31, 0x02, 0x00, 0x7F}));

    wire.clear_sent();
    for (std::uint8_t b : {0x90, 0x3C, 0x40, 0x3E, 0x40, 0xF0, 0x41, 0xF8, 0x10, 0xF7, 0xC2, 0x07})
        EXPECT_EQ(putdata(b), b);
    EXPECT_EQ(wire.sent, (std::vector<Bytes>{{0x90, 0x3C, 0x40},
                                             {0x90, 0x3E, 0x40},
                                             {0xF8},
                                             {0xF0, 0x41, 0x10, 0xF7},
                                             {0xC2, 0x07}}));

    test::pc().mpu.connect(nullptr); // a silent interface takes the bytes and sends nothing
    EXPECT_EQ(putdata(0xF0), 0xF0);
    sendpatch();
    EXPECT_EQ(headless_host().blocks, 0);
}

TEST_F(Mpu401Test, InitmpuWaitsAtMostAQuarterSecondForTheFirstByte) {
    const struct {
        const char* name;
        bool silent;         // no transport at all
        bool key_before;     // the key that ended the intro is waiting
        std::int64_t key_at; // a key typed during the wait (< 0: none)
        std::int64_t dump_at;
        std::int64_t want_end;
    } cases[] = {
        {"a transport that sends nothing", false, false, -1, -1, 250'000},
        {"no transport", true, false, -1, -1, 250'000},
        {"the intro's key does not make it spin", false, true, -1, -1, 250'000},
        {"a key typed meanwhile does not end it", false, false, 50'000, -1, 250'000},
        {"the first byte of a dump ends it", false, true, -1, 100'000, 100'000},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        headless_host().reset();
        state_reset();
        test::switch_on(t.silent ? nullptr : &wire);
        if (t.key_before) test::pc().keyboard.push('x');
        if (t.key_at >= 0) headless_host().at(t.key_at, [] { test::pc().keyboard.push('y'); });
        if (t.dump_at >= 0) wire.paced(t.dump_at, dump);

        initmpu();

        EXPECT_EQ(headless_host().now_us(), t.want_end);
        EXPECT_LE(headless_host().blocks, 3);
        EXPECT_TRUE(test::pc().ports.interrupts);
        EXPECT_EQ(test::pc().ports.disable_count, 2u);
        EXPECT_EQ(test::pc().keyboard.waiting(), t.key_before || t.key_at >= 0);
        if (t.dump_at >= 0) {
            // The byte that ended the wait is gone: the rest of the dump is read alone.
            if (t.key_before) getch(); // the main loop takes the intro's key first
            EXPECT_EQ(read_all(wire), std::vector<Bytes>{slice(dump, 1, 24)});
        }
    }
}

TEST_F(Mpu401Test, IdleSleepsUntilAnEventAndAKeyIsTakenAtOnce) {
    const struct {
        const char* name;
        std::function<void()> script;
        std::int64_t want_end;
        bool want_key;
        Bytes want_read;
    } cases[] = {
        {"nothing until a key at 5 s",
         [] { headless_host().at(5'000'000, [] { test::pc().keyboard.push_extended(SCAN_F6); }); },
         5'000'000,
         true,
         {}},
        {"a window event, then a key",
         [] {
             headless_host().at(1'000'000, [] {});
             headless_host().at(2'000'000, [] { test::pc().keyboard.push(KEY_ENTER); });
         },
         2'000'000,
         true,
         {}},
        {"a dump at 3 s", [this] { wire.paced(3'000'000, dump); }, 3'000'000 + 23 * WIRE_BYTE_US,
         false, dump},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        headless_host().reset();
        test::pc().keyboard.clear();
        state_reset();
        test::switch_on(&wire);
        enter_uart();
        t.script();
        std::uint64_t reads_before = test::pc().mpu.status_reads;

        main_loop_wait();

        EXPECT_EQ(headless_host().now_us(), t.want_end);
        EXPECT_EQ(test::pc().keyboard.waiting(), t.want_key);
        if (!t.want_read.empty()) {
            EXPECT_EQ(Bytes(mdata, mdata + j), t.want_read);
        }
        // Sleeping, not polling: a handful of waits and a few timed-out reads
        // (the bounded first-byte wait ends once at 250 ms), and one wait for
        // each byte of a message coming at the wire rate.
        EXPECT_LE(headless_host().blocks, 4 + int(t.want_read.size()));
        EXPECT_LE(test::pc().mpu.status_reads - reads_before, 4u * 255u + t.want_read.size() * 2);
    }
}

TEST_F(Mpu401Test, SendingAfterAKeyEndedTheWaitDoesNotSleep) {
    enter_uart();
    headless_host().at(1'000'000, [] { test::pc().keyboard.push_extended(SCAN_F6); });
    main_loop_wait();
    ASSERT_EQ(getch(), 0);
    ASSERT_EQ(getch(), 64);
    std::int64_t t = headless_host().now_us();
    int blocks = headless_host().blocks;
    sendpatch(); // would stall here if the first status read of putdata slept
    EXPECT_EQ(putcmd(0xFF), 0xFE);
    EXPECT_EQ(headless_host().now_us(), t);
    EXPECT_EQ(headless_host().blocks, blocks);
    ASSERT_EQ(wire.sent.size(), 1u);
    EXPECT_EQ(wire.sent[0].size(), 24u);
}

TEST_F(Mpu401Test, ATransportConnectedWhileRunningTakesOver) {
    enter_uart();
    ScriptTransport second;
    test::pc().mpu.connect(&second);
    EXPECT_EQ(second.modes, std::vector<bool>{true}); // told that UART mode is on
    second.paced(headless_host().now_us() + 1000, change);
    wire.at(headless_host().now_us() + 500, dump); // the old one is no longer read
    EXPECT_EQ(read_all(second), std::vector<Bytes>{change});
    sendpatch();
    EXPECT_EQ(second.sent.size(), 1u);
    EXPECT_TRUE(wire.sent.empty());
    test::pc().mpu.connect(&wire);
}

} // namespace
} // namespace tw
