// The main loop as a whole: start-up order, the key commands with the
// send-pending rule, and what it does with the messages it receives.
#include "core/state.h"
#include "mainloop/mainloop.h"
#include "pc/ega.h"
#include "pc/mpu401.h"
#include "pc/pc.h"
#include "tests/support/headless_host.h"
#include "tests/support/juno_messages.h"
#include "tests/support/pc_reset.h"
#include "tests/support/screen.h"
#include "tests/support/script_transport.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

class MainLoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tw::test::reset_pc();
        transport = std::make_unique<test::ScriptTransport>();
        test::pc().mpu.connect(transport.get());
    }
    void TearDown() override {
        test::pc().mpu.connect(nullptr);
        transport.reset();
    }

    // A key (0 and a scan code for an extended one) typed at time t.
    void key_at(std::int64_t t, int code, bool extended = false) {
        headless_host().at(t, [=] {
            if (extended)
                test::pc().keyboard.push_extended(std::uint8_t(code));
            else
                test::pc().keyboard.push(std::uint8_t(code));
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
    test::pc().keyboard.push_extended(SCAN_F1);
    EXPECT_EQ(editor_main(), 0);
    EXPECT_TRUE(sends().empty());
    ASSERT_GE(transport->modes.size(), 2u);
    EXPECT_TRUE(transport->modes.end()[-2]); // UART mode at start-up
    EXPECT_FALSE(transport->modes.back());   // reset on the way out
    EXPECT_TRUE(headless_host().graphics_stopped);
    // The patch screen was drawn before the loop read the key.
    EXPECT_EQ(test::pc().ega.visual, 0);
    EXPECT_TRUE(test::text_at(0, 220, 0, "NO NAME", 15));
}

TEST_F(MainLoopTest, AnOrdinaryKeyOnTheIntroIsIgnored) {
    test::pc().keyboard.push('q');
    EXPECT_EQ(run_until(2000 * MS), 0);
    EXPECT_EQ(headless_host().now_us(), 2000 * MS); // ran until F1, not before
    EXPECT_EQ(sp, 0);
}

TEST_F(MainLoopTest, AReceivedDumpIsShownAndNotSentBackWithoutAnExtendedKey) {
    test::pc().keyboard.push(' ');
    Bytes d = dump_message(5, 10, 0x11, 0x00);
    transport->paced(1000 * MS, d);
    EXPECT_EQ(run_until(3000 * MS), 0);
    for (int k = 1; k <= 16; ++k)
        EXPECT_EQ(data[k], 10 + k - 1) << k;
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
        test::pc().keyboard.push(' ');
        std::int64_t t = 500 * MS;
        for (auto [code, ext] : c.keys)
            key_at(t += 100 * MS, code, ext);
        Bytes first = dump_message(1, 20, 0x12, 0x03), second = dump_message(2, 40, 0x14, 0x05);
        transport->paced(2000 * MS, first);
        transport->paced(3000 * MS, second);
        EXPECT_EQ(run_until(4000 * MS), 0);
        auto s = sends();
        ASSERT_EQ(int(s.size()), c.sends_before_dumps + 1);
        EXPECT_EQ(s.back(),
                  patch_send_of(first, 1)); // the first dump went back, the second did not
        EXPECT_EQ(data[1], 40);             // both were taken in
        TearDown();
    }
}

TEST_F(MainLoopTest, TheSendGoesOutOnTheChannelChosenWithF4) {
    test::pc().keyboard.push(' ');
    for (int k = 0; k < 20; ++k)
        key_at(500 * MS + k * MS, SCAN_F4, true);
    Bytes d = dump_message(9, 1, 0x11, 0x18);
    transport->paced(1000 * MS, d);
    EXPECT_EQ(run_until(2000 * MS), 0);
    EXPECT_EQ(channel, 16);
    ASSERT_EQ(sends().size(), 1u);
    EXPECT_EQ(sends()[0], patch_send_of(d, 16));
}

TEST_F(MainLoopTest, ReceiveModeOffDropsADumpButNotAParameterChange) {
    test::pc().keyboard.push(' ');
    key_at(500 * MS, SCAN_F5, true);
    transport->paced(1000 * MS, dump_message(3, 50, 0x11, 0));
    transport->paced(1500 * MS, change_message(0x05, 99));
    EXPECT_EQ(run_until(2000 * MS), 0);
    EXPECT_EQ(data[1], 0);  // the dump was dropped
    EXPECT_EQ(data[6], 99); // the change was applied
    EXPECT_EQ(rm, 0);
}

TEST_F(MainLoopTest, ParameterChangesUpdateTheirFieldOnly) {
    test::pc().keyboard.push(' ');
    transport->paced(1000 * MS, dump_message(3, 50, 0x11, 0x00));
    transport->paced(1100 * MS, change_message(0x0B, 7));    // attack
    transport->paced(1200 * MS, change_message(0x10, 0x7F)); // a whole SW1
    transport->paced(1300 * MS, change_message(0x11, 0x1F)); // a whole SW2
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
        test::pc().keyboard.push(' ');
        transport->paced(1000 * MS, dump_message(3, 50, 0x15, 0x0A));
        transport->paced(1200 * MS, change_message(pp, 0x66));
        EXPECT_EQ(run_until(2000 * MS), 0);
        std::uint8_t expect[28] = {3};
        for (int k = 1; k <= 16; ++k)
            expect[k] = std::uint8_t(50 + k - 1);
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
    test::pc().keyboard.push(' ');
    Bytes button = {0xC0, 0x07};
    Bytes d = dump_message(7, 30, 0x11, 0);
    button.insert(button.end(), d.begin(), d.end());
    transport->paced(1000 * MS, button);
    EXPECT_EQ(run_until(2000 * MS), 0);
    EXPECT_EQ(data[0], 7);
    EXPECT_EQ(data[1], 30);
}

TEST_F(MainLoopTest, ClosingTheWindowEndsAsF1DoesFromAnyWait) {
    test::pc().keyboard.push(' ');
    key_at(500 * MS, SCAN_F9, true); // the load prompt waits for keys
    headless_host().at(800 * MS, [] { headless_host().request_quit(); });
    EXPECT_EQ(editor_main(), 0);
    EXPECT_FALSE(transport->modes.back()); // the interface was reset
    EXPECT_TRUE(headless_host().graphics_stopped);
}

// Broken or stray messages between whole ones, through the interface and the
// loop: each stream must leave the record, the screen and what was sent
// exactly as the stream `same_as` does (the whole messages alone, unless
// said otherwise), and the whole messages before and after it are taken.
struct Arrival {
    std::int64_t t_ms;
    Bytes bytes;
    bool paced = true; // one byte every 320 us, else all at once
};

struct KeyAt {
    std::int64_t t_ms;
    int code;
    bool extended;
};

struct StreamCase {
    const char* what;
    std::vector<Arrival> stream;
    std::vector<Arrival> same_as;
    std::vector<KeyAt> keys; // typed in both runs
};

Bytes without(Bytes b, std::size_t pos) {
    b.erase(b.begin() + long(pos));
    return b;
}
Bytes inserted(Bytes b, std::size_t pos, Bytes more) {
    b.insert(b.begin() + long(pos), more.begin(), more.end());
    return b;
}
Bytes first(const Bytes& b, std::size_t n) {
    return Bytes(b.begin(), b.begin() + long(n));
}
Bytes joined(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes replaced(Bytes b, std::size_t pos, std::uint8_t v) {
    b[pos] = v;
    return b;
}
// A System Exclusive message of type `type` longer than the receive buffer.
Bytes over_long(std::uint8_t type) {
    Bytes b = {0xF0, 0x41, type, 0x00};
    b.insert(b.end(), 1200, 0x11);
    b.push_back(0xF7);
    return b;
}

const Bytes dump_b = dump_message(8, 70, 0x2C, 0x1A);
const Bytes dump_c = dump_message(9, 5, 0x51, 0x07);
const Bytes note = {0x90, 0x3C, 0x30}; // its velocity 0x30 lands where the type byte is

const StreamCase stream_cases[] = {
    {"a dump with a byte lost", {{1500, without(dump_b, 10)}}, {}, {}},
    {"a dump of 25 bytes", {{1500, inserted(dump_b, 10, {0x33})}}, {}, {}},
    {"a dump cut off after 15 bytes", {{1500, first(dump_b, 15)}}, {}, {}},
    {"a dump whose F7 was lost", {{1500, first(dump_b, 23)}}, {}, {}},
    {"a dump with F7 inside", {{1500, replaced(dump_b, 12, 0xF7)}}, {}, {}},
    {"a dump with a status byte inside", {{1500, replaced(dump_b, 12, 0xC8)}}, {}, {}},
    {"a change whose value is 0xC8", {{1500, {0xF0, 0x41, 0x32, 0x00, 0x05, 0xC8, 0xF7}}}, {}, {}},
    {"a change whose number is 0x85", {{1500, {0xF0, 0x41, 0x32, 0x00, 0x85, 0x10, 0xF7}}}, {}, {}},
    {"a change without its value", {{1500, {0xF0, 0x41, 0x32, 0x00, 0x05, 0xF7}}}, {}, {}},
    {"a change of 8 bytes", {{1500, {0xF0, 0x41, 0x32, 0x00, 0x05, 0x10, 0x11, 0xF7}}}, {}, {}},
    {"a change cut short by a note",
     {{1500, joined({0xF0, 0x41, 0x32, 0x00, 0x05}, {0x90, 0x3C, 0x40})}},
     {{1500, {0x90, 0x3C, 0x40}}},
     {}},
    {"an over-long dump overflows the buffer and is not taken",
     {{1500, over_long(0x30)}},
     {{1500, over_long(0x7E)}}, // the same overflow notice, of a message that is no dump
     {}},
    {"a note after a change, then an ordinary key",
     {{1300, change_message(0x05, 99)}, {1500, note}},
     {{1300, change_message(0x05, 99)}},
     {{1800, 'a', false}}},
    {"a note after a change, then an extended key",
     {{1300, change_message(0x05, 99)}, {1500, note}},
     {{1300, change_message(0x05, 99)}},
     {{1800, SCAN_UP, true}}},
    {"a broken dump, then a key", {{1500, first(dump_b, 15)}}, {}, {{1800, SCAN_UP, true}}},
    {"realtime bytes inside a dump: still taken",
     {{1500, inserted(inserted(dump_b, 20, {0xFA}), 9, {0xF8, 0xFE})}},
     {{1500, dump_b}},
     {}},
    {"two whole dumps back to back: both taken",
     {{1500, joined(dump_b, dump_c)}},
     {{1500, dump_b}, {1700, dump_c}},
     {}},
    {"two whole dumps arriving together: both taken",
     {{1500, joined(dump_b, dump_c), false}},
     {{1500, dump_b}, {1700, dump_c}},
     {}},
};

struct Outcome {
    std::vector<std::uint8_t> record;
    std::vector<std::uint8_t> page;
    std::vector<Bytes> sends;
    std::string name;
};

TEST_F(MainLoopTest, OnlyWholeMessagesReachTheRecordTheScreenAndTheSynthesizer) {
    const Bytes a = dump_message(3, 20, 0x11, 0x05);
    const Bytes after = change_message(0x06, 33);
    auto run = [&](const std::vector<Arrival>& stream, const std::vector<KeyAt>& keys) {
        SetUp();
        test::pc().keyboard.push(' ');
        transport->paced(1000 * MS, a);
        for (const Arrival& p : stream)
            if (p.paced)
                transport->paced(p.t_ms * MS, p.bytes);
            else
                transport->at(p.t_ms * MS, p.bytes);
        for (const KeyAt& k : keys)
            key_at(k.t_ms * MS, k.code, k.extended);
        transport->paced(2500 * MS, after);
        key_at(3000 * MS, SCAN_F6, true); // sends the record
        EXPECT_EQ(run_until(3500 * MS), 0);
        Outcome o{std::vector<std::uint8_t>(data, data + 28),
                  std::vector<std::uint8_t>(&test::pc().ega.page[0][0][0],
                                            &test::pc().ega.page[0][0][0] + 640 * 350),
                  sends(), patchname};
        TearDown();
        return o;
    };
    for (const auto& c : stream_cases) {
        SCOPED_TRACE(c.what);
        Outcome got = run(c.stream, c.keys);
        Outcome want = run(c.same_as, c.keys);
        EXPECT_EQ(got.record, want.record);
        EXPECT_TRUE(got.page == want.page) << "the screens differ";
        EXPECT_EQ(got.sends, want.sends);
        EXPECT_EQ(got.name, want.name);
        // The whole messages around it were taken: the change after it
        // (data[7]) over the last whole dump.
        EXPECT_EQ(got.record[7], 33);
        if (c.same_as.empty()) {
            for (int k = 1; k <= 16; ++k)
                if (k != 7) {
                    EXPECT_EQ(got.record[k], a[4 + k]) << k;
                }
            EXPECT_EQ(got.record[26], 0x11);
            EXPECT_EQ(got.record[27], 0x05);
        }
        EXPECT_EQ(got.sends.size(), 1u); // F6's
        for (const Bytes& m : got.sends)
            for (std::size_t k = 1; k + 1 < m.size(); ++k)
                EXPECT_LT(m[k], 0x80) << k;
    }
}

} // namespace
} // namespace tw::test
