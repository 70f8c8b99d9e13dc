// Making patches from patches, on the 18 bytes alone: a variation stays
// within its amount, a morph runs from one patch to the other exactly, a
// cross takes every parameter from within its parents, and a seed makes the
// same patches every time.
#include "edit/breed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace tw {
namespace {

// Two patches far apart: sliders at both ends and between, every switch
// setting different (chorus I / off, saw on / off, pulse off / on, 16' / 4',
// HP 0 / 3, ENV / GATE, + / -, LFO / MAN).
constexpr Genes brass = {0,   127, 64, 10, 100, 80, 20, 40,   0,
                         127, 90,  5,  60, 100, 30, 0,  0x51, 0x18};
constexpr Genes pad = {127, 0,  64,  90, 3, 20,  110, 40,   127,
                       0,   91, 120, 10, 0, 127, 127, 0x2C, 0x07};
// A patch whose bytes only a file can hold: sliders above 127, no range bit.
constexpr Genes odd = {200, 128, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xD0, 0xE0};

// What a switch setting reads, chorus off counting as one setting.
int setting(const Genes& g, int s) {
    const SwitchSetting& w = switch_settings[s];
    const int bits = g[std::size_t(w.byte)] & w.bits;
    return (w.bits == 0x60 && (bits & 0x20)) ? 0x20 : bits;
}

int switches_changed(const Genes& a, const Genes& b) {
    int n = 0;
    for (int s = 0; s < SWITCH_SETTINGS; ++s)
        n += setting(a, s) != setting(b, s);
    return n;
}

struct AmountCase {
    const char* name;
    VaryAmount amount;
};
const AmountCase amounts[] = {
    {"small", vary_amount(VarySize::small)},  {"medium", vary_amount(VarySize::medium)},
    {"large", vary_amount(VarySize::large)},  {"reach 1", *parse_vary_amount("1")},
    {"reach 127", *parse_vary_amount("127")},
};

// Thousands of variations of each patch at each amount: at least one
// slider moves, no more than the amount's sliders, each within its reach and
// 0..127; at most one switch setting changes, and the bits no switch reads
// stay; a switch changes now and then, not always.
TEST(Breed, AVariationStaysWithinItsAmount) {
    for (const AmountCase& c : amounts)
        for (const Genes& from : {brass, pad, odd}) {
            SCOPED_TRACE(c.name);
            BreedRandom random(42);
            int with_switch = 0;
            const int tries = 2000;
            for (int t = 0; t < tries; ++t) {
                const Genes v = vary(from, c.amount, random);
                int moved = 0;
                for (int s = 0; s < BREED_SLIDERS; ++s) {
                    if (v[std::size_t(s)] == from[std::size_t(s)]) continue;
                    ++moved;
                    const int was = std::min<int>(from[std::size_t(s)], 127);
                    EXPECT_LE(v[std::size_t(s)], 127);
                    EXPECT_LE(std::abs(v[std::size_t(s)] - was), c.amount.reach) << s;
                }
                EXPECT_GE(moved, 1);
                EXPECT_LE(moved, c.amount.sliders);
                const int sw = switches_changed(from, v);
                EXPECT_LE(sw, 1);
                with_switch += sw;
                EXPECT_EQ(v[16] & 0x80, from[16] & 0x80);
                EXPECT_EQ(v[17] & 0xE0, from[17] & 0xE0);
            }
            EXPECT_GT(with_switch, 0);
            EXPECT_LT(with_switch, tries * 2 / 3);
        }
}

// The same seed gives the same variations and crosses, another seed others.
TEST(Breed, ASeedMakesTheSamePatchesEveryTime) {
    auto make = [](std::uint64_t seed) {
        BreedRandom random(seed);
        std::vector<Genes> out;
        Genes walk = brass;
        for (int k = 0; k < 8; ++k)
            out.push_back(walk = vary(walk, vary_amount(VarySize::medium), random));
        for (int k = 0; k < 8; ++k)
            out.push_back(cross(brass, pad, random));
        return out;
    };
    EXPECT_EQ(make(7), make(7));
    EXPECT_NE(make(7), make(8));
    // The generator's own numbers, as every machine gives them (splitmix64).
    BreedRandom r(0);
    EXPECT_EQ(r.next(), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(r.next(), 0x6E789E6AA1B965F4ULL);
}

// Every step of morphs of several lengths: the first is a, the last b,
// exactly; each slider lies between a's and b's and moves one way only;
// each switch setting is a's before the middle and b's from it.
TEST(Breed, AMorphRunsFromOnePatchToTheOtherExactly) {
    const std::pair<Genes, Genes> pairs[] = {
        {brass, pad}, {pad, brass}, {odd, brass}, {brass, brass}};
    for (const auto& [a, b] : pairs)
        for (int n : {1, 2, 3, 16, 100}) {
            SCOPED_TRACE("steps " + std::to_string(n));
            EXPECT_EQ(morph(a, b, 0, n), a);
            EXPECT_EQ(morph(a, b, n, n), b);
            Genes before = a;
            for (int k = 1; k < n; ++k) {
                const Genes g = morph(a, b, k, n);
                for (int s = 0; s < BREED_SLIDERS; ++s) {
                    const int lo = std::min(a[std::size_t(s)], b[std::size_t(s)]);
                    const int hi = std::max(a[std::size_t(s)], b[std::size_t(s)]);
                    EXPECT_GE(g[std::size_t(s)], lo);
                    EXPECT_LE(g[std::size_t(s)], hi);
                    const int way = int(b[std::size_t(s)]) - int(a[std::size_t(s)]);
                    EXPECT_GE((int(g[std::size_t(s)]) - int(before[std::size_t(s)])) * way, 0);
                }
                for (int s = 0; s < SWITCH_SETTINGS; ++s)
                    EXPECT_EQ(setting(g, s), setting(2 * k < n ? a : b, s))
                        << "k " << k << " switch " << s;
                before = g;
            }
        }
    // Halfway between 0 and 127 of 16 steps: a sixteenth is 7.94.
    EXPECT_EQ(morph(brass, pad, 1, 16)[0], 8);
    EXPECT_EQ(morph(brass, pad, 8, 16)[0], 64);
    EXPECT_EQ(morph(brass, pad, 1, 16)[1], 119);
}

// Children of two parents: every slider a's, b's or between, every switch
// setting one parent's; over many children each kind of choice is made.
TEST(Breed, ACrossTakesEveryParameterFromWithinItsParents) {
    BreedRandom random(5);
    std::set<Genes> children;
    int from_a = 0, from_b = 0, between = 0;
    for (int t = 0; t < 500; ++t) {
        const Genes g = cross(brass, pad, random);
        children.insert(g);
        for (int s = 0; s < BREED_SLIDERS; ++s) {
            const int v = g[std::size_t(s)], x = brass[std::size_t(s)], y = pad[std::size_t(s)];
            EXPECT_GE(v, std::min(x, y));
            EXPECT_LE(v, std::max(x, y));
            from_a += v == x;
            from_b += v == y;
            between += v != x && v != y;
        }
        for (int s = 0; s < SWITCH_SETTINGS; ++s)
            EXPECT_TRUE(setting(g, s) == setting(brass, s) || setting(g, s) == setting(pad, s))
                << s;
    }
    EXPECT_GT(from_a, 0);
    EXPECT_GT(from_b, 0);
    EXPECT_GT(between, 0);
    EXPECT_GT(children.size(), 400u);
}

TEST(Breed, AmountsByNameOrNumber) {
    const struct {
        const char* text;
        bool ok;
        int reach;
    } cases[] = {{"small", true, 6}, {"medium", true, 14}, {"large", true, 30}, {"1", true, 1},
                 {"127", true, 127}, {"0", false, 0},      {"128", false, 0},   {"-3", false, 0},
                 {"", false, 0},     {"Small", false, 0},  {"12a", false, 0},   {"0012", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto a = parse_vary_amount(c.text);
        ASSERT_EQ(a.has_value(), c.ok);
        if (a) {
            EXPECT_EQ(a->reach, c.reach);
        }
    }
}

} // namespace
} // namespace tw
