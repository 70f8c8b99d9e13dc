// The patch send: the bytes that go out for the patch record and channel.
#include "core/state.h"
#include "midi/midi.h"
#include "pc/pc.h"
#include "tests/support/headless_host.h"
#include "tests/support/midi_fake_port.h"
#include "tests/support/pc_reset.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tw {
namespace {

using test::FakePort;
using Bytes = std::vector<std::uint8_t>;

Bytes sent_data(const FakePort& card) {
    Bytes b;
    for (const auto& w : card.writes) {
        EXPECT_EQ(w.port, 0x330);
        b.push_back(w.value);
    }
    return b;
}

// The patch send of an all-zero record on channel 1, with some bytes changed.
Bytes zero_send(std::initializer_list<std::pair<int, std::uint8_t>> changed) {
    Bytes b(24, 0x00);
    b[0] = 0xF0;
    b[1] = 0x41;
    b[2] = 0x31;
    b[23] = 0xF7;
    for (auto [pos, v] : changed)
        b[pos] = v;
    return b;
}

// A dump as the synthesizer sends it, taken into the record as the main loop does.
void take_dump(const Bytes& d) {
    std::copy(d.begin(), d.end(), mdata);
    for (int x = 0; x <= 16; x++)
        data[x] = mdata[x + 4];
    parse1(21);
    parse2(22);
}

// A parameter change taken into the record as the main loop does.
void take_change(std::uint8_t number, std::uint8_t value) {
    mdata[4] = number;
    mdata[5] = value;
    if (number == 0x10)
        parse1(5);
    else if (number == 0x11)
        parse2(5);
    else
        data[number + 1] = value;
}

class PatchSend : public ::testing::Test {
  protected:
    void SetUp() override {
        headless_host().reset();
        state_reset();
        test::switch_on();
        test::empty_ports();
    }
};

TEST_F(PatchSend, BytesForRecordAndChannel) {
    const Bytes dump = {0xF0, 0x7E, 0x30, 0x09, 0x2A, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                        0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x7F, 0xB9, 0xFF, 0xF7};
    Bytes dump_sent = dump;
    dump_sent[1] = 0x41;
    dump_sent[2] = 0x31;
    dump_sent[3] = 0x04;
    dump_sent[4] = 0x00;
    const struct {
        const char* name;
        std::function<void()> before;
        Bytes want;
    } cases[] = {
        {"nothing received, channel 1", [] {}, zero_send({})},
        {"channel 16", [] { channel = 16; }, zero_send({{3, 0x0F}})},
        {"after a change of SW1 (0x10) the raw byte goes out", [] { take_change(0x10, 0x55); },
         zero_send({{21, 0x55}})},
        {"after a change of SW2 (0x11)", [] { take_change(0x11, 0x1B); }, zero_send({{22, 0x1B}})},
        {"after a change of the attack slider (0x0B)", [] { take_change(0x0B, 0x64); },
         zero_send({{16, 0x64}})},
        {"a dump sent back: own maker byte, send channel, zero patch number, bytes 5 to 22 as "
         "received",
         [&] {
             take_dump(dump);
             channel = 5;
         },
         dump_sent},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        state_reset();
        test::empty_ports();
        FakePort card;
        card.install();
        t.before();
        sendpatch();
        EXPECT_EQ(sent_data(card), t.want);
        EXPECT_EQ(card.status_reads, 24); // one ready check a byte, no pause
    }
}

TEST_F(PatchSend, AByteTheInterfaceDoesNotTakeIsLostTheRestStillGo) {
    FakePort card;
    card.busy_until = 255 + 3; // the first byte times out, then 3 more busy reads
    card.install();
    channel = 2;
    sendpatch();
    Bytes want = zero_send({{3, 0x01}});
    want.erase(want.begin());
    EXPECT_EQ(sent_data(card), want);
    EXPECT_EQ(card.status_reads, 255 + 4 + 22);
}

} // namespace
} // namespace tw
