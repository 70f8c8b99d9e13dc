#include "core/state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tw {
namespace {

struct Sw1Case {
    // In these rows a nonzero low three bits n gives range 16 / n rounded down, so 3 gives 5; zero
    // gives 0. Bit 0x40 selects level 1 instead of 2.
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

// One switch byte's decoder: where it reads the byte, the record's positions
// of its fields (in order) and of the byte as received, and two positions of
// the other switch's, which it must leave as they were.
struct SwitchDecoder {
    void (*parse)(int);
    int at;
    std::vector<int> fields;
    int raw;
    int others[2];
};

// SW1 into data[17] to data[21] and data[26]; SW2 into data[22] to data[25]
// and data[27].
const SwitchDecoder sw1_decoder{parse1, 21, {17, 18, 19, 20, 21}, 26, {22, 27}};
const SwitchDecoder sw2_decoder{parse2, 5, {22, 23, 24, 25}, 27, {17, 26}};

// `byte` decoded by `d` on a fresh record holding `kept` in the other
// switch's two positions: its fields are `want`, and the rest stays.
void expect_decodes(const SwitchDecoder& d, std::uint8_t byte,
                    const std::vector<std::uint8_t>& want, const std::uint8_t (&kept)[2]) {
    state_reset();
    data[d.others[0]] = kept[0];
    data[d.others[1]] = kept[1];
    mdata[d.at] = byte;
    d.parse(d.at);
    SCOPED_TRACE(int(byte));
    for (std::size_t k = 0; k < d.fields.size(); ++k)
        EXPECT_EQ(data[d.fields[k]], want[k]) << "position " << d.fields[k];
    EXPECT_EQ(data[d.raw], byte);
    EXPECT_EQ(data[d.others[0]], kept[0]); // the other switch's fields untouched
    EXPECT_EQ(data[d.others[1]], kept[1]);
}

TEST(Parse, Sw1DecodesEveryField) {
    for (const auto& t : sw1_cases)
        expect_decodes(sw1_decoder, t.sw1, {t.level, t.chorus_off, t.saw, t.pulse, t.range},
                       {0xAA, 0x55});
}

struct Sw2Case {
    std::uint8_t sw2;
    std::uint8_t hpf, vca, env, pwm;
};

// hpf is 3 minus bits 3-4, so 0x08 gives 2; 0xE5 shows the top three bits reach only data[27].
const Sw2Case sw2_cases[] = {
    {0x00, 3, 0, 0, 0}, {0x1F, 0, 4, 2, 1}, {0x08, 2, 0, 0, 0},
    {0x10, 1, 0, 0, 0}, {0x18, 0, 0, 0, 0}, {0xE5, 3, 4, 0, 1},
};

TEST(Parse, Sw2DecodesEveryField) {
    for (const auto& t : sw2_cases)
        expect_decodes(sw2_decoder, t.sw2, {t.hpf, t.vca, t.env, t.pwm}, {0x11, 0x22});
}

} // namespace
} // namespace tw
