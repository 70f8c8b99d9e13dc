// Making new patches from patches: a variation (a few sliders moved a
// little, a switch only now and then), a step of a morph from one patch to
// another, and a cross of two. Each works on a patch's 18 parameter bytes as
// a dump carries them (the sixteen sliders, SW1, SW2) and nothing else, so
// that the editor and the library's commands make the same patches; the
// random ones are the same for the same seed on every machine.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tw {

constexpr int BREED_SLIDERS = 16;   // body[0..15], parameter numbers 0x00..0x0F
constexpr int BREED_SW1 = 16;       // body[16], parameter number 0x10
constexpr int BREED_SW2 = 17;       // body[17], parameter number 0x11
constexpr int BREED_BODY_SIZE = 18; // also parameter numbers 0x00..0x11, one a byte
using Genes = std::array<std::uint8_t, BREED_BODY_SIZE>;

// A small generator of its own (splitmix64): the same numbers from a seed on
// every machine and library, which std's distributions do not promise.
class BreedRandom {
  public:
    explicit BreedRandom(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    int below(int n); // 0 .. n - 1
  private:
    std::uint64_t state_;
};

// How far a variation goes: up to `sliders` sliders move, each by 1 to
// `reach`; a switch setting changes in one variation of `switch_one_in`.
struct VaryAmount {
    int reach = 6;
    int sliders = 3;
    int switch_one_in = 8;
};

// The named amounts, smallest first: "small" (the default, which keeps a
// sound recognisable), "medium", "large".
enum class VarySize { small, medium, large };
constexpr int VARY_SIZES = 3;
VaryAmount vary_amount(VarySize size);
const char* vary_size_name(VarySize size);
// "small", "medium", "large", or a whole number 1..127: the most a slider
// moves (the sliders moved and the switch chance grow with it).
std::optional<VaryAmount> parse_vary_amount(const std::string& text);

// A variation of `from`: at least one slider moves; a slider byte above 127
// (which only a file can hold) moves from 127. The bits of SW1 and SW2 that
// no switch reads are kept.
Genes vary(const Genes& from, const VaryAmount& amount, BreedRandom& random);

// Step k of n (0 <= k <= n) of the way from `a` to `b`: `a` itself at 0, `b`
// itself at n; between, each slider a rounded share of the way, each switch
// setting a's before the middle and b's from it.
Genes morph(const Genes& a, const Genes& b, int k, int n);

// A child of `a` and `b`: each slider a's, b's or a value between; each
// switch setting a's or b's.
Genes cross(const Genes& a, const Genes& b, BreedRandom& random);

// The switch settings, each a group of bits of SW1 or SW2: chorus (off and
// level), sawtooth, pulse, range, HP filter, VCA, ENV, PWM.
struct SwitchSetting {
    int byte;          // BREED_SW1 or BREED_SW2
    std::uint8_t bits; // the bits it reads
};
constexpr int SWITCH_SETTINGS = 8;
extern const SwitchSetting switch_settings[SWITCH_SETTINGS];

} // namespace tw
