#include "core/state.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

struct Sw1Case {
    std::uint8_t sw1;
    std::uint8_t level, chorus_off, saw, pulse, range;
};

// Every decoded field of SW1, including the range codes that only a patch
// file or another device could send (3, 5, 6, 7).
const Sw1Case sw1_cases[] = {
    {0x00, 2, 0, 0, 0, 0},    {0x7F, 1, 0x20, 0x10, 8, 2}, {0x11, 2, 0, 0x10, 0, 16},
    {0x02, 2, 0, 0, 0, 8},    {0x04, 2, 0, 0, 0, 4},       {0x03, 2, 0, 0, 0, 5},
    {0x05, 2, 0, 0, 0, 3},    {0x06, 2, 0, 0, 0, 2},       {0x48, 1, 0, 0, 8, 0},
    {0xA0, 2, 0x20, 0, 0, 0},
};

TEST(Parse, Sw1DecodesEveryField) {
    for (const auto& t : sw1_cases) {
        state_reset();
        data[22] = 0xAA;
        data[27] = 0x55;
        mdata[21] = t.sw1;
        parse1(21);
        SCOPED_TRACE(int(t.sw1));
        EXPECT_EQ(data[17], t.level);
        EXPECT_EQ(data[18], t.chorus_off);
        EXPECT_EQ(data[19], t.saw);
        EXPECT_EQ(data[20], t.pulse);
        EXPECT_EQ(data[21], t.range);
        EXPECT_EQ(data[26], t.sw1);
        EXPECT_EQ(data[22], 0xAA); // SW2 fields untouched
        EXPECT_EQ(data[27], 0x55);
    }
}

struct Sw2Case {
    std::uint8_t sw2;
    std::uint8_t hpf, vca, env, pwm;
};

const Sw2Case sw2_cases[] = {
    {0x00, 3, 0, 0, 0}, {0x1F, 0, 4, 2, 1}, {0x08, 2, 0, 0, 0},
    {0x10, 1, 0, 0, 0}, {0x18, 0, 0, 0, 0}, {0xE5, 3, 4, 0, 1},
};

TEST(Parse, Sw2DecodesEveryField) {
    for (const auto& t : sw2_cases) {
        state_reset();
        data[17] = 0x11;
        data[26] = 0x22;
        mdata[5] = t.sw2;
        parse2(5);
        SCOPED_TRACE(int(t.sw2));
        EXPECT_EQ(data[22], t.hpf);
        EXPECT_EQ(data[23], t.vca);
        EXPECT_EQ(data[24], t.env);
        EXPECT_EQ(data[25], t.pwm);
        EXPECT_EQ(data[27], t.sw2);
        EXPECT_EQ(data[17], 0x11); // SW1 fields untouched
        EXPECT_EQ(data[26], 0x22);
    }
}

} // namespace
} // namespace tw
