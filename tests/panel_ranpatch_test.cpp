// F8: the random patch dump left in the receive buffer, and how the main loop
// shows it.
#include "tests/support/display_fixture.h"

#include "core/state.h"
#include "mainloop/mainloop.h"
#include "panel/panel.h"
#include "pc/mpu401.h"
#include "pc/pc.h"
#include "tests/support/headless_host.h"
#include "tests/support/pc_reset.h"
#include "tests/support/screen.h"
#include "tests/support/script_transport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::text_at;

class RanPatchTest : public test::ScreenTest {
  protected:
    void TearDown() override { test::switch_off(); }

    static std::vector<std::uint8_t> dump_bytes() {
        return std::vector<std::uint8_t>(mdata + 4, mdata + 22);
    }
};

// The patch for a given second, from the scaled draws of the generator that
// rand() is (the C standard's example): positions 4 to 21.
TEST_F(RanPatchTest, TheSecondDecidesThePatch) {
    const struct Case {
        const char* what;
        std::vector<time_t> times; // each gives the patch
        std::vector<std::uint8_t> expected;
    } cases[] = {
        {"time 0: SW1 drawn three times",
         {0},
         {0x00, 0x53, 0x27, 0x56, 0x0D, 0x42, 0x3E, 0x4D, 0x2F, 0x20, 0x2F, 0x69, 0x16, 0x26, 0x52,
          0x65, 0x7E, 0x44}},
        {"time 1: the first SW1 stands",
         {1},
         {0x41, 0x16, 0x27, 0x44, 0x79, 0x15, 0x59, 0x1C, 0x3F, 0x0F, 0x0A, 0x31, 0x23, 0x2F, 0x7D,
          0x44, 0x62, 0x52}},
        {"one day less a second: SW1 drawn four times",
         {86399},
         {0x60, 0x55, 0x2E, 0x79, 0x7A, 0x14, 0x1D, 0x1F, 0x3B, 0x39, 0x18, 0x6D, 0x3D, 0x0D, 0x0E,
          0x1D, 0x59, 0x19}},
        {"a time in 2023, and 65536 seconds later: only the low 16 bits seed",
         {1700000000, 1700000000 + 65536},
         {0x2F, 0x67, 0x05, 0x74, 0x62, 0x30, 0x71, 0x2C, 0x17, 0x55, 0x06, 0x1A, 0x62, 0x7E, 0x42,
          0x13, 0x3F, 0x7C}},
        {"the largest 32-bit time",
         {0x7FFFFFFF},
         {0x0C, 0x2B, 0x63, 0x67, 0x6A, 0x46, 0x76, 0x5C, 0x2E, 0x10, 0x53, 0x51, 0x7B, 0x5B, 0x35,
          0x07, 0x5E, 0x74}},
    };
    for (const Case& t : cases)
        for (time_t now : t.times) {
            SCOPED_TRACE(std::string(t.what) + ", time " + std::to_string(now));
            test::pc().clock.fixed_time = now;
            ranpatch();
            EXPECT_EQ(dump_bytes(), t.expected);
            // Pressed again within the same second: the same patch.
            std::memset(mdata + 4, 0xEE, 18);
            ranpatch();
            EXPECT_EQ(dump_bytes(), t.expected);
        }
}

TEST_F(RanPatchTest, WritesTheDumpHeaderTheNameAndNothingBeyondSW1) {
    std::memset(mdata, 0x55, sizeof mdata);
    std::strcpy(patchname, "BRASS");
    fr = 0;
    test::pc().clock.fixed_time = 1234;
    ranpatch();
    EXPECT_EQ(mdata[0], 0xF0);
    EXPECT_EQ(mdata[1], 0x41);
    EXPECT_EQ(mdata[2], 0x30);
    EXPECT_EQ(mdata[3], 0x00);
    for (int k = 22; k < int(sizeof mdata); ++k)
        ASSERT_EQ(mdata[k], 0x55) << "position " << k;
    EXPECT_STREQ(patchname, "RANDOM");
    EXPECT_EQ(fr, 1);
}

// Every second of the 16-bit seed space: data bytes only, a real range, and
// the three ranges about equally often.
TEST_F(RanPatchTest, EverySeedGivesDataBytesAndARangeOf16Or8Or4) {
    int codes[8] = {};
    for (time_t now = 0; now < 65536; ++now) {
        test::pc().clock.fixed_time = now;
        ranpatch();
        for (int k = 4; k <= 21; ++k)
            ASSERT_LE(mdata[k], 127) << "time " << now << " position " << k;
        ++codes[mdata[21] & 7];
    }
    for (int code : {0, 3, 5, 6, 7})
        EXPECT_EQ(codes[code], 0) << "range code " << code;
    for (int code : {1, 2, 4}) {
        EXPECT_GT(codes[code], 65536 * 30 / 100) << "range code " << code;
        EXPECT_LT(codes[code], 65536 * 37 / 100) << "range code " << code;
    }
}

TEST_F(RanPatchTest, TheLargestDrawGives127Not128) {
    // A second whose seed makes rand() answer 32767 for a slider.
    time_t found = -1;
    int position = 0;
    for (time_t now = 0; now < 65536 && found < 0; ++now) {
        srand(unsigned(now));
        for (int k = 0; k < 17; ++k)
            if (rand() == 32767) {
                found = now;
                position = 4 + k;
                break;
            }
    }
    ASSERT_GE(found, 0) << "no seed draws 32767 among the first 17 values";
    test::pc().clock.fixed_time = found;
    ranpatch();
    EXPECT_EQ(mdata[position], 127);
}

// F8 as the main loop runs it: shown under "RANDOM", with the SW2 of the last
// dump received; the next dump brings back "NO NAME".
TEST_F(RanPatchTest, ShownUnderItsNameWithTheSW2OfTheLastDump) {
    // A received dump: patch number, sixteen sliders, SW1, SW2, end.
    const std::uint8_t received[24] = {0xF0, 0x41, 0x30, 0x00, 0x05, 10,   20,   30,
                                       40,   50,   60,   70,   80,   90,   100,  110,
                                       120,  127,  1,    2,    3,    0x19, 0x1F, 0xF7};
    std::memcpy(mdata, received, sizeof received);
    take_message();
    EXPECT_TRUE(text_at(0, 220, 0, "NO NAME", 15));

    test::pc().clock.fixed_time = 1;
    test::pc().keyboard.push_extended(SCAN_F8);
    ASSERT_TRUE(command_key());
    EXPECT_EQ(sp, 1);
    take_message();
    EXPECT_EQ(data[27], 0x1F); // SW2 kept: HP 0, VCA GATE, envelope -, PWM MAN
    EXPECT_EQ(data[22], 0);
    EXPECT_EQ(data[23], 4);
    EXPECT_EQ(data[24], 2);
    EXPECT_EQ(data[25], 1);
    EXPECT_EQ(data[26], 0x52); // the random SW1 of second 1
    EXPECT_EQ(data[1], 0x16);
    EXPECT_EQ(mdata[2], 0);
    EXPECT_EQ(sp, 0); // sent
    EXPECT_TRUE(text_at(0, 220, 0, "RANDOM", 15));
    EXPECT_STREQ(patchname, "RANDOM");

    std::memcpy(mdata, received, sizeof received); // the next dump from the synthesizer
    take_message();
    EXPECT_TRUE(text_at(0, 220, 0, "NO NAME", 15));
}

TEST_F(RanPatchTest, BeforeAnyDumpSW2IsZero) {
    test::pc().clock.fixed_time = 1700000000;
    test::pc().keyboard.push_extended(SCAN_F8);
    ASSERT_TRUE(command_key());
    take_message();
    EXPECT_EQ(data[27], 0);
    EXPECT_EQ(data[22], 3); // HP filter 3, VCA ENV, envelope +, PWM LFO
    EXPECT_EQ(data[23], 0);
    EXPECT_EQ(data[24], 0);
    EXPECT_EQ(data[25], 0);
}

// F8 in the running editor, twice within one second after a dump arrived:
// the same random patch is shown and sent twice, with the dump's SW2. A read
// after the dump that was no whole dump (one with a byte lost leaves its F7
// where SW2 stands) gives no SW2: the patch on the screen keeps its own.
TEST(RanPatchInTheEditor, ShownAndSentWithTheSW2OfTheLastDump) {
    // F0 41 30 00, patch number, sixteen sliders, SW1, SW2, F7.
    const test::Bytes dump = {0xF0, 0x41, 0x30, 0x00, 0x07, 1,  2,  3,  4,  5,    6,    7,
                              8,    9,    10,   11,   12,   13, 14, 15, 16, 0x21, 0x0D, 0xF7};
    test::Bytes lost = dump; // the same dump with its eleventh byte lost: F7 at 22
    lost.erase(lost.begin() + 10);
    const struct {
        const char* what;
        test::Bytes after; // what arrives between the dump and F8
    } cases[] = {
        {"the dump alone", {}},
        {"a dump with a byte lost after it", lost},
        {"a dump cut off after 15 bytes after it", test::Bytes(dump.begin(), dump.begin() + 15)},
    };
    // Second 1's sliders and SW1, after F0 41 31, channel 1 and byte 4 = 0.
    const test::Bytes expected = {0xF0, 0x41, 0x31, 0x00, 0x00, 0x16, 0x27, 0x44,
                                  0x79, 0x15, 0x59, 0x1C, 0x3F, 0x0F, 0x0A, 0x31,
                                  0x23, 0x2F, 0x7D, 0x44, 0x62, 0x52, 0x0D, 0xF7};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tw::test::reset_pc();
        auto transport = std::make_unique<test::ScriptTransport>();
        test::pc().mpu.connect(transport.get());
        test::pc().clock.fixed_time = 1;

        test::pc().keyboard.push(' '); // ends the intro
        transport->paced(500 * MS, dump);
        if (!c.after.empty()) transport->paced(700 * MS, c.after);
        headless_host().at(1000 * MS, [] { test::pc().keyboard.push_extended(SCAN_F8); });
        headless_host().at(1100 * MS, [] { test::pc().keyboard.push_extended(SCAN_F8); });
        headless_host().at(2000 * MS, [] { test::pc().keyboard.push_extended(SCAN_F1); });
        EXPECT_EQ(editor_main(), 0);

        std::vector<test::Bytes> sends;
        for (const auto& m : transport->sent)
            if (m.size() > 2 && m[0] == 0xF0 && m[2] == 0x31) sends.push_back(m);
        ASSERT_EQ(sends.size(), 2u);
        EXPECT_EQ(sends[0], expected);
        EXPECT_EQ(sends[1], expected);
        EXPECT_EQ(data[27], 0x0D);
        EXPECT_TRUE(text_at(0, 220, 0, "RANDOM", 15));
        test::pc().mpu.connect(nullptr);
    }
}

} // namespace
} // namespace tw
