// Round trips through junosim on a pseudo-terminal, on the real clock: a
// pressed patch button reaches the patch record through the MPU-401 and the
// editor's read, the editor's patch send reaches junosim, and a hang-up of
// the line is survived.
#include "core/state.h"
#include "host/midi/raw/raw_transport.h"
#include "mainloop/mainloop.h"
#include "midi/io401.h"
#include "midi/midi.h"
#include "pc/machine.h"
#include "pc/mpu401.h"
#include "pc/pc.h"
#include "sim/juno.h"
#include "tests/support/headless_host.h"
#include "tests/support/host_junosim_patch.h"
#include "tests/support/pc_reset.h"
#include "tests/support/temp_dir.h"
#include "tests/support/transport_junosim.h"
#include "tests/support/windowless_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

namespace tw {
namespace {

class JunosimPty : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir.empty());
        pc = std::make_unique<Pc>(real);
        state_reset();
        juno = std::make_unique<test::JunosimChild>(
            std::vector<std::string>{"--pty", "--link", dir + "/juno", "--stay"});
        ASSERT_TRUE(juno->running());
        ASSERT_EQ(juno->line(), dir + "/juno");
        std::string error, notice;
        line = RawTransport::open(&real, dir + "/juno", MidiDirection::Both, error, notice);
        ASSERT_TRUE(line) << error;
        test::pc().mpu.connect(line.get());
        real.give_up_at_us = real.now_us() + 20'000'000;
        initmpu();
    }
    void TearDown() override {
        pc.reset();
        line.reset();
        juno.reset();
    }
    // Reads as the editor's wait does until a System Exclusive message is in.
    void read_sysex() {
        for (;;)
            if (getmidi() > 0 && mdata[0] == 0xF0) return;
    }

    test::TempDir temp{"tw-junosim"};
    const std::string dir = temp.path();
    WindowlessHost real;
    std::unique_ptr<Pc> pc;
    std::unique_ptr<test::JunosimChild> juno;
    std::unique_ptr<RawTransport> line;
};

TEST_F(JunosimPty, PatchButtonReachesThePatchRecordAndTheSendComesBack) {
    juno->command("patch A12");
    read_sysex();
    EXPECT_EQ(j, 24); // the program change before it was a read of its own
    ASSERT_EQ(mdata[2], 0x30);
    take_message();
    const JunoPanel& a12 = juno_bank_patch(1);
    test::expect_record_holds(a12);

    sendpatch();
    EXPECT_EQ(juno->line(), test::patch_send_line(a12));
}

TEST_F(JunosimPty, EverySweepChangeIsHandledAndTheLastValueStays) {
    juno->command("sweep 6 0 127");
    for (int v = 0; v < 128; ++v) {
        read_sysex();
        ASSERT_EQ(j, 7);
        ASSERT_EQ(mdata[4], 0x05);
        ASSERT_EQ(mdata[5], v);
        take_message();
    }
    EXPECT_EQ(data[6], 127);
}

TEST_F(JunosimPty, HangUpIsSurvivedAndTheLineReopened) {
    juno->command("hangup 1500");
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (line->connected() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(line->connected());
    sendpatch(); // goes nowhere while the line is down
    while (!line->connected() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(line->connected());
    juno->command("slider 6 77");
    read_sysex();
    EXPECT_EQ(j, 7);
    EXPECT_EQ(mdata[5], 77);
}

// Ended by a signal (the test runner's SIGTERM, a Ctrl+C), junosim takes its
// link away: the pseudo-terminal it named is free for the next program on the
// machine, and a port reopened by the link must not reach that one.
TEST(JunosimLink, GoesWhenJunosimIsEndedByASignal) {
    test::TempDir dir("tw-junosim");
    const std::string link = dir / "juno";
    auto juno = std::make_unique<test::JunosimChild>(
        std::vector<std::string>{"--pty", "--link", link, "--stay"});
    ASSERT_TRUE(juno->running());
    ASSERT_EQ(juno->line(), link);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    juno.reset(); // SIGTERM, and waits for it
    EXPECT_FALSE(std::filesystem::is_symlink(link));
}

} // namespace
} // namespace tw
