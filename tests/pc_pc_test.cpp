// The PC's keyboard buffer, clock, random numbers and decimal text.
#include "pc/pc.h"
#include "tests/support/headless_host.h"
#include "tests/support/pc_reset.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

// Checks the runtime calls for keys, time, random numbers, text and ports against the one PC that
// test::pc() hands out. SetUp() resets it before each test, so a key or setting from one test does
// not reach the next. Keys are pushed directly or by an event set with at() on the headless host,
// whose virtual clock moves on when a call sleeps.
class PcTest : public ::testing::Test {
  protected:
    void SetUp() override { test::reset_pc(); }
};

TEST_F(PcTest, ExtendedKeyIsZeroThenScanCode) {
    test::pc().keyboard.push('a');
    test::pc().keyboard.push_extended(SCAN_F1);
    EXPECT_TRUE(kbhit());
    EXPECT_EQ(getch(), 'a');
    EXPECT_EQ(getch(), 0);
    EXPECT_TRUE(kbhit()); // the scan code is still waiting
    EXPECT_EQ(getch(), SCAN_F1);
    EXPECT_FALSE(kbhit());
}

// Two empty polls in a row mark a program waiting for a key, so the second one sleeps instead of
// spinning.
TEST_F(PcTest, OneEmptyPollReturnsAtOnceARepeatedOneSleepsUntilAKey) {
    EXPECT_FALSE(kbhit());
    EXPECT_EQ(headless_host().blocks, 0);
    headless_host().at(2'000'000, [] { test::pc().keyboard.push('x'); });
    EXPECT_TRUE(kbhit()); // slept until the key came
    EXPECT_EQ(headless_host().now_us(), 2'000'000);
    EXPECT_EQ(headless_host().blocks, 1);
}

// With no event scheduled the sleep could never end, so the host throws.
TEST_F(PcTest, WaitingForAKeyNobodyTypesFailsInsteadOfHanging) {
    EXPECT_THROW(getch(), HeadlessStall);
}

TEST_F(PcTest, GetchSleepsUntilTheKeyArrives) {
    headless_host().at(500, [] { test::pc().keyboard.push(KEY_ENTER); });
    EXPECT_EQ(getch(), 13);
    EXPECT_EQ(headless_host().now_us(), 500);
}

TEST_F(PcTest, ToupperMapsOnlySmallLetters) {
    // '`' and '{' are the neighbours of 'a' and 'z'; -3 and 255 lie outside ASCII.
    const struct {
        int in, out;
    } cases[] = {{'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'`', '`'}, {'{', '{'}, {'0', '0'},
                 {0, 0},     {121, 89},  {110, 78},  {27, 27},   {255, 255}, {-3, -3}};
    for (const auto& t : cases)
        EXPECT_EQ(toupper(t.in), t.out) << t.in;
}

TEST_F(PcTest, RandIsTheSameSequenceForTheSameSeedEverywhere) {
    // The first values of the C standard's example generator from seed 1.
    srand(1);
    // From seed 1 the state becomes 1103527590, and 1103527590 / 65536 gives 16838.
    EXPECT_EQ(rand(), 16838);
    EXPECT_EQ(rand(), 5758);
    EXPECT_EQ(rand(), 10113);
    // Only the low 16 bits of the seed count.
    srand(0x10001);
    EXPECT_EQ(rand(), 16838);
    srand(0xBEEF);
    int first[50];
    for (int& v : first)
        v = rand();
    srand(0xBEEF);
    for (int v : first)
        EXPECT_EQ(rand(), v);
    for (int k = 0; k < 100000; ++k) {
        int v = rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
}

TEST_F(PcTest, TimeIsSettableForTests) {
    test::pc().clock.fixed_time = 1234567;
    // Starts at 0, so the last check proves the pointer was written through.
    time_t t = 0;
    EXPECT_EQ(time(&t), 1234567);
    EXPECT_EQ(t, 1234567);
}

TEST_F(PcTest, ItoaWritesDecimalWithoutFiller) {
    const struct {
        int v;
        const char* text;
    } cases[] = {{0, "0"}, {7, "7"}, {16, "16"}, {255, "255"}, {-1, "-1"}};
    for (const auto& t : cases) {
        char s[8];
        EXPECT_STREQ(itoa(t.v, s, 10), t.text);
    }
}

TEST_F(PcTest, PortsReachTheRegisteredDeviceAndKeepTheInterruptFlag) {
    // Answers with the port's low byte, so 0x331 reads as 0x31.
    struct Fake : PortDevice {
        int last_out = -1;
        std::uint8_t in(int port) override { return std::uint8_t(port & 0xFF); }
        void out(int, std::uint8_t v) override { last_out = v; }
    } fake;
    test::empty_ports();
    test::pc().ports.attach(0x331, &fake);
    EXPECT_EQ(inportb(0x331), 0x31);
    EXPECT_EQ(inportb(0x330), 0xFF); // nothing there: an open bus
    outportb(0x331, 0x3F);
    EXPECT_EQ(fake.last_out, 0x3F);
    disable();
    EXPECT_FALSE(test::pc().ports.interrupts);
    enable();
    EXPECT_TRUE(test::pc().ports.interrupts);
    // Counts calls to disable(), and enable() leaves it alone.
    EXPECT_EQ(test::pc().ports.disable_count, 1u);
    // The fake is a local, so it must be detached before it goes.
    test::empty_ports();
}

} // namespace
} // namespace tw
