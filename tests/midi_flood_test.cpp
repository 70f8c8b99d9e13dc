// Input that outruns the editor or never ends: the receive queue loses whole
// messages only and gets back in step at the next status byte, and what the
// interface and the editor's read hold stays bounded however long it goes on.
#include "core/state.h"
#include "host/midi/midi_receive_queue.h"
#include "midi/io401.h"
#include "midi/midi.h"
#include "pc/midi_framer.h"
#include "pc/mpu401.h"
#include "pc/pc.h"
#include "tests/support/heap.h"
#include "tests/support/pc_reset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

namespace tw {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes dump = {0xF0, 0x41, 0x30, 0x00, 0x05, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16,
                    0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x29, 0x0B, 0xF7};

Bytes change(int k) {
    return {0xF0, 0x41, 0x32, 0x00, std::uint8_t(k % 16), std::uint8_t(k % 128), 0xF7};
}

std::vector<Bytes> frame(const Bytes& in) {
    MidiFramer f;
    std::vector<Bytes> out;
    for (std::uint8_t b : in)
        if (f.feed(b)) out.push_back(f.msg());
    return out;
}

Bytes drain(MidiReceiveQueue& q) {
    Bytes out;
    std::uint8_t b = 0;
    while (q.pop(b))
        out.push_back(b);
    return out;
}

// True when `part` is `whole` with some elements left out.
bool subsequence(const std::vector<Bytes>& part, const std::vector<Bytes>& whole) {
    auto it = whole.begin();
    for (const Bytes& m : part) {
        it = std::find(it, whole.end(), m);
        if (it == whole.end()) return false;
        ++it;
    }
    return true;
}

Bytes endless_sysex(std::size_t n) {
    Bytes b{0xF0};
    for (std::size_t k = 1; k < n; ++k)
        b.push_back(std::uint8_t(k & 0x7F));
    return b;
}

Bytes random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    Bytes b(n);
    for (std::uint8_t& x : b)
        x = std::uint8_t(gen());
    return b;
}

Bytes changes(int n) {
    Bytes b;
    for (int k = 0; k < n; ++k) {
        Bytes c = change(k);
        b.insert(b.end(), c.begin(), c.end());
    }
    return b;
}

Bytes notes_running_status(int n) {
    Bytes b{0x90};
    for (int k = 0; k < n; ++k) {
        b.push_back(std::uint8_t(k % 128));
        b.push_back(0x40);
    }
    return b;
}

Bytes cat(const Bytes& a, const Bytes& b) {
    Bytes r = a;
    r.insert(r.end(), b.begin(), b.end());
    return r;
}

// Streams pushed into a queue of 256 bytes that nobody reads: what comes out
// is a choice of the messages that went in, each whole, ending with the
// dump that followed the flood.
TEST(MidiReceiveQueue, OverflowDropsWholeMessagesAndKeepsTheDumpAfterAFlood) {
    const struct {
        const char* name;
        Bytes flood;
    } cases[] = {
        {"parameter changes", changes(200)},
        {"dumps",
         [] {
             Bytes b;
             for (int k = 0; k < 40; ++k)
                 b = cat(b, dump);
             return b;
         }()},
        {"a SysEx that never ends", endless_sysex(5000)},
        {"a SysEx longer than the queue, ended", cat(endless_sysex(3000), {0xF7})},
        {"random bytes", random_bytes(20000, 1)},
        {"random bytes, another seed", random_bytes(20000, 7)},
        {"notes under running status", notes_running_status(2000)},
        {"data bytes with no status", Bytes(5000, 0x33)},
        {"changes cut short by a dump", cat(changes(100), Bytes{0xF0, 0x41, 0x30, 0x00})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes in = cat(c.flood, dump);
        for (std::size_t chunk : {std::size_t(1), std::size_t(7), std::size_t(4096)}) {
            SCOPED_TRACE(chunk);
            MidiReceiveQueue q(256);
            for (std::size_t k = 0; k < in.size(); k += chunk) {
                q.push(in.data() + k, std::min(chunk, in.size() - k));
                EXPECT_LE(q.size(), 256u);
            }
            std::vector<Bytes> got = frame(drain(q));
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(got.back(), dump);
            EXPECT_TRUE(subsequence(got, frame(in)));
            EXPECT_GT(q.dropped(), 0u);
        }
    }
}

// The message the reader has begun is not cut by an overflow: its rest stays
// in front of whatever is kept.
TEST(MidiReceiveQueue, TheMessageBeingReadStaysWhole) {
    MidiReceiveQueue q(64);
    q.push(dump.data(), dump.size());
    Bytes read;
    std::uint8_t b = 0;
    for (int k = 0; k < 5 && q.pop(b); ++k)
        read.push_back(b);
    const Bytes flood = changes(100);
    q.push(flood.data(), flood.size());
    Bytes rest = drain(q);
    read.insert(read.end(), rest.begin(), rest.end());
    std::vector<Bytes> got = frame(read);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got.front(), dump);
    EXPECT_EQ(got.back(), change(99));
    EXPECT_TRUE(subsequence(got, frame(cat(dump, flood))));
}

// A transport fed as fast as the interface reads it, or faster, through the
// queue, in front of the real MPU-401 and the editor's read: the flood, then
// one patch dump.
class FloodTransport : public MidiTransport {
  public:
    FloodTransport(std::function<std::uint8_t(std::size_t)> gen, std::size_t n, int rate)
        : gen_(std::move(gen)), n_(n), rate_(rate) {}
    std::string name() const override { return "flood"; }
    void send(const std::uint8_t*, std::size_t) override {}
    // `rate` bytes arrive for every one read, more while the queue drops them all.
    bool receive(std::uint8_t& byte) override {
        if (!uart_) return false; // the flood begins once the interface is in UART mode
        for (int k = 0; k < rate_ || (queue_.size() == 0 && !dumped_); ++k) {
            if (sent_ < n_) {
                std::uint8_t b = gen_(sent_++);
                queue_.push(&b, 1);
            } else if (!dumped_) {
                queue_.push(dump.data(), dump.size());
                dumped_ = true;
            }
        }
        return queue_.pop(byte);
    }
    void uart_mode(bool on) override { uart_ = on; }
    bool done() const { return dumped_ && queue_.size() == 0; }

  private:
    std::function<std::uint8_t(std::size_t)> gen_;
    std::size_t n_;
    int rate_;
    std::size_t sent_ = 0;
    bool dumped_ = false;
    bool uart_ = false;
    MidiReceiveQueue queue_;
};

TEST(MidiFlood, MemoryStaysBoundedAndTheDumpAfterTheFloodIsRead) {
    constexpr std::size_t flood_bytes = 3500 * 128 * 7; // whole sweeps of changes
    std::mt19937 gen(3);
    const Bytes changes_stream = changes(128);
    auto endless = [](std::size_t k) { return std::uint8_t(k ? k & 0x7F : 0xF0); };
    const struct {
        const char* name;
        std::function<std::uint8_t(std::size_t)> byte;
        int rate;          // bytes arriving for each byte read
        bool only_changes; // every read of the flood is one whole parameter change
    } cases[] = {
        {"a SysEx that never ends, read as it comes", endless, 1, false},
        {"a SysEx that never ends, faster than read", endless, 2, false},
        {"random bytes", [&](std::size_t) { return std::uint8_t(gen()); }, 2, false},
        {"parameter changes at full speed",
         [&](std::size_t k) { return changes_stream[k % changes_stream.size()]; }, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FloodTransport wire(c.byte, flood_bytes, c.rate);
        test::reset_pc(&wire);
        ASSERT_EQ(putcmd(0xFF), 0xFE);
        ASSERT_EQ(putcmd(0x3F), 0xFE);
        const std::size_t idle = test::heap_in_use();
        std::size_t peak = idle;
        Bytes last_dump;
        int spliced = 0;
        while (!wire.done()) {
            int n = getmidi();
            peak = std::max(peak, test::heap_in_use());
            Bytes read(mdata, mdata + n);
            if (n >= 3 && mdata[0] == 0xF0 && mdata[2] == 0x30) last_dump = read;
            bool whole_change = n == 7 && mdata[0] == 0xF0 && mdata[2] == 0x32 && mdata[6] == 0xF7;
            if (c.only_changes && n > 0 && read != dump && !whole_change) ++spliced;
        }
        test::pc().mpu.connect(nullptr);
        EXPECT_EQ(last_dump, dump);
        EXPECT_EQ(spliced, 0);
        EXPECT_LT(peak - idle, std::size_t(1) << 20) << "bytes held beyond the idle figure";
    }
}

} // namespace
} // namespace tw
