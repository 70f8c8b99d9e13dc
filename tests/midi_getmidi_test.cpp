// The receive buffer reader: what one read stores, what it leaves, the
// receive-mode filter and the overflow at 1000 bytes.
#include "core/state.h"
#include "midi/midi.h"
#include "pc/pc.h"
#include "tests/support/headless_host.h"
#include "tests/support/midi_fake_port.h"
#include "tests/support/pc_reset.h"
#include "tests/support/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tw {
namespace {

using test::FakePort;
using Bytes = std::vector<std::uint8_t>;

const Bytes dump = {0xF0, 0x41, 0x30, 0x00, 0x05, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16,
                    0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x29, 0x0B, 0xF7};
const Bytes change = {0xF0, 0x41, 0x32, 0x00, 0x05, 0x40, 0xF7};

Bytes with(Bytes b, std::size_t pos, std::uint8_t v) {
    b[pos] = v;
    return b;
}

// `front` over `back`: what the buffer holds when a shorter read follows a longer one.
Bytes over(const Bytes& front, const Bytes& back) {
    Bytes b = back;
    std::copy(front.begin(), front.end(), b.begin());
    return b;
}

class ReceiveBuffer : public ::testing::Test {
  protected:
    void SetUp() override {
        tw::test::reset_pc();
        card.install();
    }
    FakePort card;
};

TEST_F(ReceiveBuffer, OneReadStoresFromPositionZeroAndFiltersDumps) {
    const struct {
        const char* name;
        int rm;
        Bytes before;   // mdata from position 0 before the read
        Bytes arriving; // bytes at the interface
        int want;
        Bytes want_mdata; // mdata from position 0 after the read
    } cases[] = {
        {"no byte leaves the buffer", 1, dump, {}, 0, dump},
        {"no byte, receive mode off, still clears a dump's type", 0, dump, {}, 0, with(dump, 2, 0)},
        {"a dump", 1, {}, dump, 24, dump},
        {"a change after a dump keeps positions 7 to 23", 1, dump, change, 7, over(change, dump)},
        {"receive mode off hides a dump", 0, {}, dump, 24, with(dump, 2, 0)},
        {"receive mode off passes a change", 0, dump, change, 7, over(change, dump)},
        {"the filter looks at byte 2 only", 0, {}, {0x90, 0x3C, 0x30}, 3, {0x90, 0x3C, 0x00}},
        {"a received 0xFF is stored like any byte",
         1,
         {},
         {0xFF, 0xFF, 0x32},
         3,
         {0xFF, 0xFF, 0x32}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        state_reset();
        rm = t.rm;
        std::copy(t.before.begin(), t.before.end(), mdata);
        card.status_reads = 0;
        card.waiting.assign(t.arriving.begin(), t.arriving.end());

        EXPECT_EQ(getmidi(), t.want);
        EXPECT_EQ(j, t.want);
        EXPECT_EQ(i, -1);
        EXPECT_EQ(Bytes(mdata, mdata + t.want_mdata.size()), t.want_mdata);
        EXPECT_TRUE(std::all_of(mdata + std::max<std::size_t>(t.want_mdata.size(), 24),
                                mdata + 1000, [](std::uint8_t b) { return b == 0; }));
        // Each byte took one status read, and one timed-out wait ended the read.
        EXPECT_EQ(card.status_reads, t.want + 255);
    }
}

TEST_F(ReceiveBuffer, OverflowStopsAt1000DrawsOnceAndTheRestComesNext) {
    int driver = 3, gmode = 1;
    initgraph(&driver, &gmode, "");
    setactivepage(1);
    setcolor(12);
    c = 10;
    r = 240;
    Bytes stream(1200);
    for (std::size_t k = 0; k < stream.size(); ++k)
        stream[k] = std::uint8_t(k * 7 + k / 128);
    card.waiting.assign(stream.begin(), stream.end());
    const char* text = "*** MIDI data overflowed buffer ***";

    EXPECT_EQ(getmidi(), 1000);
    EXPECT_EQ(i, stream[999]);
    EXPECT_EQ(r, 250);
    EXPECT_EQ(Bytes(mdata, mdata + 1000), Bytes(stream.begin(), stream.begin() + 1000));
    EXPECT_TRUE(test::text_over(1, 10, 250, text, 12));
    EXPECT_EQ(test::count_color(0, 0, 0, 639, 349, 12), 0); // only the active page
    EXPECT_EQ(card.waiting.size(), 200u);                   // left at the interface

    EXPECT_EQ(getmidi(), 200);
    EXPECT_EQ(i, -1);
    EXPECT_EQ(r, 250); // no second message
    EXPECT_EQ(Bytes(mdata, mdata + 200), Bytes(stream.begin() + 1000, stream.end()));
    EXPECT_EQ(Bytes(mdata + 200, mdata + 1000), Bytes(stream.begin() + 200, stream.begin() + 1000));
    EXPECT_TRUE(test::region_is(1, 0, 258, 639, 349, 0));
    EXPECT_TRUE(test::region_is(1, 0, 0, 639, 249, 0));
}

} // namespace
} // namespace tw
