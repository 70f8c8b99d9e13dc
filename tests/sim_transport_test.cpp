// The simulated synthesizer inside the editor, behind the MPU-401, on the
// headless host's clock: its first patch a second after UART mode, bytes at
// the wire rate, every message of a sweep read on its own, and the editor's
// patch send taken in.
#include "core/state.h"
#include "midi/io401.h"
#include "midi/midi.h"
#include "pc/mpu401.h"
#include "pc/pc.h"
#include "sim/sim_transport.h"
#include "tests/support/headless_host.h"
#include "tests/support/pc_reset.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tw {
namespace {

class SimTransportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tw::test::reset_pc();
        sim = std::make_unique<SimTransport>(headless_host());
        test::pc().mpu.connect(sim.get());
    }
    void TearDown() override {
        test::pc().mpu.connect(nullptr);
        sim.reset();
    }
    // The next read that stores bytes, as the editor's wait makes them.
    std::vector<std::uint8_t> next_read() {
        for (int tries = 0; tries < 100000; ++tries)
            if (getmidi() > 0) return std::vector<std::uint8_t>(mdata, mdata + j);
        ADD_FAILURE() << "no bytes came";
        return {};
    }
    std::unique_ptr<SimTransport> sim;
};

TEST_F(SimTransportTest, FirstPatchComesASecondAfterUartModeAsAPatchButtonSendsIt) {
    initmpu();
    EXPECT_LT(headless_host().now_us(), SIM_FIRST_PATCH_DELAY_US); // start-up did not wait for it
    Juno a11;
    MidiBytes press = juno_press_patch(a11, 0);
    EXPECT_EQ(next_read(), MidiBytes(press.begin(), press.begin() + 2)); // the program change
    EXPECT_EQ(next_read(), MidiBytes(press.begin() + 2, press.end()));   // then the dump, whole
    // 26 bytes at the wire rate after the second.
    EXPECT_GE(headless_host().now_us(), SIM_FIRST_PATCH_DELAY_US + 26 * WIRE_BYTE_US);
    EXPECT_LT(headless_host().now_us(), SIM_FIRST_PATCH_DELAY_US + 60'000);
}

TEST_F(SimTransportTest, NoFirstPatchWhileTheInterfaceIsReset) {
    sim->uart_mode(true);
    sim->uart_mode(false);
    EXPECT_LT(sim->next_deadline_us(), 0);
}

TEST_F(SimTransportTest, EveryChangeOfAFastSweepIsReadOnItsOwn) {
    initmpu();
    next_read(); // the first patch
    next_read();
    for (int v = 0; v < 128; ++v)
        sim->move_slider(0x05, v);
    std::int64_t start = headless_host().now_us();
    for (int v = 0; v < 128; ++v) {
        SCOPED_TRACE(v);
        std::vector<std::uint8_t> got = next_read();
        ASSERT_EQ(got,
                  (std::vector<std::uint8_t>{0xF0, 0x41, 0x32, 0x00, 0x05, std::uint8_t(v), 0xF7}));
    }
    // The line, not the reader, sets the pace: 7 bytes of 320 us per change.
    EXPECT_GE(headless_host().now_us() - start, 128 * 7 * WIRE_BYTE_US - 7 * 320);
}

TEST_F(SimTransportTest, ThePatchTheEditorSendsSetsThePanel) {
    initmpu();
    next_read();
    next_read();
    for (int k = 1; k <= 16; ++k)
        data[k] = std::uint8_t(100 - k);
    data[26] = 0x4C;
    data[27] = 0x13;
    sendpatch();
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(sim->juno().panel.slider[k], 100 - (k + 1));
    EXPECT_EQ(sim->juno().panel.sw1, 0x4C);
    EXPECT_EQ(sim->juno().panel.sw2, 0x13);
    EXPECT_EQ(sim->juno().patch, JUNO_MANUAL);

    channel = 2; // a send on another channel is not for it
    data[1] = 1;
    sendpatch();
    EXPECT_EQ(sim->juno().panel.slider[0], 99);
}

} // namespace
} // namespace tw
