// The main loop as a whole: start-up order, the key commands with the
// send-pending rule, and what it does with the messages it receives.
#include "core/state.h"
#include "mainloop/mainloop.h"
#include "platform/mpu401.h"
#include "platform/pc.h"
#include "tests/support/headless_host.h"
#include "tests/support/pc_reset.h"
#include "tests/support/screen.h"
#include "tests/support/script_transport.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

using test::Bytes;

constexpr std::int64_t MS = 1000;

// A dump as the synthesizer sends it: patch number, sliders 1..16, SW1, SW2.
Bytes dump(std::uint8_t number, std::uint8_t base, std::uint8_t sw1, std::uint8_t sw2) {
    Bytes b = {0xF0, 0x41, 0x30, 0x00, number};
    for (int k = 0; k < 16; ++k) b.push_back(std::uint8_t(base + k));
    b.push_back(sw1);
    b.push_back(sw2);
    b.push_back(0xF7);
    return b;
}

Bytes change(std::uint8_t number, std::uint8_t value) { return {0xF0, 0x41, 0x32, 0x00, number, value, 0xF7}; }

// The patch send the editor makes of `d` (a dump) on `ch`.
Bytes send_of(const Bytes& d, int ch) {
    Bytes s = d;
    s[2] = 0x31;
    s[3] = std::uint8_t(ch - 1);
    s[4] = 0;
    return s;
}

class MainLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        tw::test::reset_pc();
        transport = std::make_unique<test::ScriptTransport>();
        mpu401_connect(transport.get());
    }
    void TearDown() override {
        mpu401_connect(nullptr);
        transport.reset();
    }

    // A key (0 and a scan code for an extended one) typed at time t.
    void key_at(std::int64_t t, int code, bool extended = false) {
        headless_host().at(t, [=] {
            if (extended)
                keyboard_push_extended(std::uint8_t(code));
            else
                keyboard_push(std::uint8_t(code));
        });
    }

    // Runs the editor; F1 at `end` ends it.
    int run_until(std::int64_t end) {
        key_at(end, SCAN_F1, true);
        return editor_main();
    }

    std::vector<Bytes> sends() const {
        std::vector<Bytes> out;
        for (const auto& m : transport->sent)
            if (m.size() > 2 && m[0] == 0xF0 && m[2] == 0x31) out.push_back(m);
        return out;
    }

    std::unique_ptr<test::ScriptTransport> transport;
};

TEST_F(MainLoopTest, F1OnTheIntroEndsTheProgramRightAfterStartUpWithTheInterfaceReset) {
    keyboard_push_extended(SCAN_F1);
    EXPECT_EQ(editor_main(), 0);
    EXPECT_TRUE(sends().empty());
    ASSERT_GE(transport->modes.size(), 2u);
    EXPECT_TRUE(transport->modes.end()[-2]); // UART mode at start-up
    EXPECT_FALSE(transport->modes.back());   // reset on the way out
    EXPECT_TRUE(headless_host().graphics_stopped);
    // The patch screen was drawn before the loop read the key.
    EXPECT_EQ(ega.visual, 0);
    EXPECT_TRUE(test::text_at(0, 220, 0, "NO NAME", 15));
}

TEST_F(MainLoopTest, AnOrdinaryKeyOnTheIntroIsIgnored) {
    keyboard_push('q');
    EXPECT_EQ(run_until(2000 * MS), 0);
    EXPECT_EQ(headless_host().now_us(), 2000 * MS); // ran until F1, not before
    EXPECT_EQ(sp, 0);
}

TEST_F(MainLoopTest, AReceivedDumpIsShownAndNotSentBackWithoutAnExtendedKey) {
    keyboard_push(' ');
    Bytes d = dump(5, 10, 0x11, 0x00);
    transport->paced(1000 * MS, d);
    EXPECT_EQ(run_until(3000 * MS), 0);
    for (int k = 1; k <= 16; ++k) EXPECT_EQ(data[k], 10 + k - 1) << k;
    EXPECT_EQ(data[0], 5);
    EXPECT_EQ(data[26], 0x11);
    EXPECT_EQ(mdata[2], 0); // handled once
    EXPECT_TRUE(sends().empty());
    EXPECT_TRUE(test::text_at(0, 110, 60, "15", 11)); // VCF Cutoff = data[6]
}

// Every extended key but F1 sets the send-pending flag, whatever it does:
// the next dump taken in goes back to the synthesizer, once.
struct PendingCase {
    const char* what;
    std::vector<std::pair<int, bool>> keys; // code, extended
    int sends_before_dumps;                 // patch sends the keys make themselves
};

const PendingCase pending_cases[] = {
    {"Ins, an extended key without a command", {{SCAN_INSERT, true}}, 0},
    {"F9 cancelled with ESC", {{SCAN_F9, true}, {KEY_ESC, false}}, 0},
    {"F3 at channel 1", {{SCAN_F3, true}}, 0},
    {"F6 sends at once and again after the dump", {{SCAN_F6, true}}, 1},
};

TEST_F(MainLoopTest, AnExtendedKeySendsTheNextDumpBackOnce) {
    for (const auto& c : pending_cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        keyboard_push(' ');
        std::int64_t t = 500 * MS;
        for (auto [code, ext] : c.keys) key_at(t += 100 * MS, code, ext);
        Bytes first = dump(1, 20, 0x12, 0x03), second = dump(2, 40, 0x14, 0x05);
        transport->paced(2000 * MS, first);
        transport->paced(3000 * MS, second);
        EXPECT_EQ(run_until(4000 * MS), 0);
        auto s = sends();
        ASSERT_EQ(int(s.size()), c.sends_before_dumps + 1);
        EXPECT_EQ(s.back(), send_of(first, 1)); // the first dump went back, the second did not
        EXPECT_EQ(data[1], 40);                 // both were taken in
        TearDown();
    }
}

TEST_F(MainLoopTest, TheSendGoesOutOnTheChannelChosenWithF4) {
    keyboard_push(' ');
    for (int k = 0; k < 20; ++k)
        key_at(500 * MS + k * MS, SCAN_F4, true);
    Bytes d = dump(9, 1, 0x11, 0x18);
    transport->paced(1000 * MS, d);
    EXPECT_EQ(run_until(2000 * MS), 0);
    EXPECT_EQ(channel, 16);
    ASSERT_EQ(sends().size(), 1u);
    EXPECT_EQ(sends()[0], send_of(d, 16));
}

TEST_F(MainLoopTest, ReceiveModeOffDropsADumpButNotAParameterChange) {
    keyboard_push(' ');
    key_at(500 * MS, SCAN_F5, true);
    transport->paced(1000 * MS, dump(3, 50, 0x11, 0));
    transport->paced(1500 * MS, change(0x05, 99));
    EXPECT_EQ(run_until(2000 * MS), 0);
    EXPECT_EQ(data[1], 0);  // the dump was dropped
    EXPECT_EQ(data[6], 99); // the change was applied
    EXPECT_EQ(rm, 0);
}

TEST_F(MainLoopTest, ParameterChangesUpdateTheirFieldOnly) {
    keyboard_push(' ');
    transport->paced(1000 * MS, dump(3, 50, 0x11, 0x00));
    transport->paced(1100 * MS, change(0x0B, 7));    // attack
    transport->paced(1200 * MS, change(0x10, 0x7F)); // a whole SW1
    transport->paced(1300 * MS, change(0x11, 0x1F)); // a whole SW2
    EXPECT_EQ(run_until(2000 * MS), 0);
    EXPECT_EQ(data[12], 7);
    EXPECT_EQ(data[26], 0x7F);
    EXPECT_EQ(data[21], 2);
    EXPECT_EQ(data[27], 0x1F);
    EXPECT_EQ(data[22], 0);
    EXPECT_EQ(data[11], 50 + 10); // the neighbours keep the dump's values
    EXPECT_EQ(data[13], 50 + 12);
}

TEST_F(MainLoopTest, AParameterNumberWithoutAFieldStoresNothing) {
    const std::uint8_t numbers[] = {0x12, 0x19, 0x1A, 0x1B, 0x7F, 0xFF};
    for (std::uint8_t pp : numbers) {
        SCOPED_TRACE(int(pp));
        SetUp();
        keyboard_push(' ');
        transport->paced(1000 * MS, dump(3, 50, 0x15, 0x0A));
        transport->paced(1200 * MS, change(pp, 0x66));
        EXPECT_EQ(run_until(2000 * MS), 0);
        std::uint8_t expect[28] = {3};
        for (int k = 1; k <= 16; ++k) expect[k] = std::uint8_t(50 + k - 1);
        mdata[21] = 0x15;
        mdata[22] = 0x0A;
        std::uint8_t saved[28];
        std::memcpy(saved, data, 28);
        parse1(21);
        parse2(22);
        std::memcpy(expect + 17, data + 17, 11);
        EXPECT_EQ(0, std::memcmp(saved, expect, 28)); // nothing but the dump's fields
        TearDown();
    }
}

TEST_F(MainLoopTest, APatchButtonsProgramChangeBeforeTheDumpDoesNotHideIt) {
    keyboard_push(' ');
    Bytes button = {0xC0, 0x07};
    Bytes d = dump(7, 30, 0x11, 0);
    button.insert(button.end(), d.begin(), d.end());
    transport->paced(1000 * MS, button);
    EXPECT_EQ(run_until(2000 * MS), 0);
    EXPECT_EQ(data[0], 7);
    EXPECT_EQ(data[1], 30);
}

TEST_F(MainLoopTest, ClosingTheWindowEndsAsF1DoesFromAnyWait) {
    keyboard_push(' ');
    key_at(500 * MS, SCAN_F9, true); // the load prompt waits for keys
    headless_host().at(800 * MS, [] { headless_host().request_quit(); });
    EXPECT_EQ(editor_main(), 0);
    EXPECT_FALSE(transport->modes.back()); // the interface was reset
    EXPECT_TRUE(headless_host().graphics_stopped);
}

} // namespace
} // namespace tw
