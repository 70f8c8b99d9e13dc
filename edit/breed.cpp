#include "edit/breed.h"

#include "core/state.h"

#include <algorithm>
#include <cstdlib>

namespace tw {

namespace {

constexpr int SLIDER_TOP = 127; // a MIDI data byte
constexpr std::uint8_t CHORUS_BITS = SW1_CHORUS_OFF | SW1_CHORUS_I;

// The values a setting's bits may hold; chorus off is one setting whatever
// its level bit says.
struct Choices {
    std::uint8_t values[4];
    int count;
};

Choices choices_of(int s) {
    const SwitchSetting& w = switch_settings[s];
    if (w.bits == CHORUS_BITS) return {{SW1_CHORUS_OFF, SW1_CHORUS_I, 0x00}, 3};
    if (w.bits == SW1_RANGE) return {{0x01, 0x02, 0x04}, 3};
    if (w.bits == SW2_HP_FILTER) return {{0x00, 0x08, 0x10, 0x18}, 4};
    return {{0x00, w.bits}, 2};
}

// Which of its choices the setting's bits are: -1 for none (a range with no bit).
int choice_now(int s, const Genes& g) {
    const SwitchSetting& w = switch_settings[s];
    const std::uint8_t bits = g[std::size_t(w.byte)] & w.bits;
    if (w.bits == CHORUS_BITS && (bits & SW1_CHORUS_OFF)) return 0;
    const Choices c = choices_of(s);
    for (int k = 0; k < c.count; ++k)
        if (c.values[k] == bits) return k;
    return -1;
}

void put_bits(Genes& g, int s, std::uint8_t bits) {
    const SwitchSetting& w = switch_settings[s];
    std::uint8_t& byte = g[std::size_t(w.byte)];
    byte = std::uint8_t((byte & ~w.bits) | (bits & w.bits));
}

// The setting as `from` has it, into `g`.
void copy_setting(Genes& g, int s, const Genes& from) {
    put_bits(g, s, from[std::size_t(switch_settings[s].byte)]);
}

} // namespace

const SwitchSetting switch_settings[SWITCH_SETTINGS] = {
    {BREED_SW1, CHORUS_BITS},      {BREED_SW1, SW1_SAWTOOTH},   {BREED_SW1, SW1_PULSE},
    {BREED_SW1, SW1_RANGE},        {BREED_SW2, SW2_HP_FILTER},  {BREED_SW2, SW2_VCA_GATE},
    {BREED_SW2, SW2_ENV_NEGATIVE}, {BREED_SW2, SW2_PWM_MANUAL},
};

std::uint64_t BreedRandom::next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

int BreedRandom::below(int n) {
    return n <= 1 ? 0 : int(next() % std::uint64_t(n));
}

namespace {

struct NamedAmount {
    const char* name;
    VaryAmount amount;
};

// The named amounts, in VarySize's order.
constexpr NamedAmount named_amounts[VARY_SIZES] = {
    {"small", {6, 3, 8}},
    {"medium", {14, 5, 4}},
    {"large", {30, 8, 2}},
};

// nullptr for a size out of range (one made from a number).
const NamedAmount* named(VarySize size) {
    const int k = int(size);
    return k >= 0 && k < VARY_SIZES ? &named_amounts[k] : nullptr;
}

} // namespace

VaryAmount vary_amount(VarySize size) {
    const NamedAmount* n = named(size);
    return n ? n->amount : VaryAmount{};
}

const char* vary_size_name(VarySize size) {
    const NamedAmount* n = named(size);
    return n ? n->name : "";
}

std::optional<VaryAmount> parse_vary_amount(const std::string& text) {
    for (int k = 0; k < VARY_SIZES; ++k)
        if (text == vary_size_name(VarySize(k))) return vary_amount(VarySize(k));
    if (text.empty() || text.size() > 3 ||
        !std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return std::nullopt;
    const int reach = std::atoi(text.c_str());
    if (reach < 1 || reach > SLIDER_TOP) return std::nullopt;
    // As the named ones grow: more sliders and more often a switch.
    return VaryAmount{reach, std::clamp(2 + reach / 4, 2, BREED_SLIDERS),
                      std::clamp(48 / reach, 2, 8)};
}

Genes vary(const Genes& from, const VaryAmount& amount, BreedRandom& random) {
    Genes g = from;
    const int reach = std::clamp(amount.reach, 1, SLIDER_TOP);
    const int most = std::clamp(amount.sliders, 1, BREED_SLIDERS);
    const int moved = 1 + random.below(most); // 1 .. most sliders
    // Which sliders: the first `moved` of a shuffle of all sixteen.
    int order[BREED_SLIDERS];
    for (int k = 0; k < BREED_SLIDERS; ++k)
        order[k] = k;
    for (int k = BREED_SLIDERS - 1; k > 0; --k)
        std::swap(order[k], order[random.below(k + 1)]);
    for (int m = 0; m < moved; ++m) {
        std::uint8_t& v = g[std::size_t(order[m])];
        const int now = std::min<int>(v, SLIDER_TOP);
        const int step = 1 + random.below(reach);
        // Up or down at random; at an end, the way that is open.
        bool up = random.below(2) == 1;
        if (now + step > SLIDER_TOP) up = false;
        if (now - step < 0) up = true;
        v = std::uint8_t(std::clamp(up ? now + step : now - step, 0, SLIDER_TOP));
    }
    if (amount.switch_one_in > 0 && random.below(amount.switch_one_in) == 0) {
        const int s = random.below(SWITCH_SETTINGS);
        const Choices c = choices_of(s);
        const int now = choice_now(s, g);
        int to = random.below(now < 0 ? c.count : c.count - 1);
        if (now >= 0 && to >= now) ++to; // any choice but the one it has
        std::uint8_t bits = c.values[to];
        // Chorus off keeps the level the chorus comes back with.
        if (bits == SW1_CHORUS_OFF) bits |= g[BREED_SW1] & SW1_CHORUS_I;
        put_bits(g, s, bits);
    }
    return g;
}

Genes morph(const Genes& a, const Genes& b, int k, int n) {
    if (n <= 0 || k <= 0) return a;
    if (k >= n) return b;
    Genes g = a;
    for (int s = 0; s < BREED_SLIDERS; ++s) {
        const int d = int(b[std::size_t(s)]) - int(a[std::size_t(s)]);
        // A rounded share of the way, halves away from a.
        const int share = (2 * d * k + (d >= 0 ? n : -n)) / (2 * n);
        g[std::size_t(s)] = std::uint8_t(a[std::size_t(s)] + share);
    }
    if (2 * k >= n)
        for (int s = 0; s < SWITCH_SETTINGS; ++s)
            copy_setting(g, s, b);
    return g;
}

Genes cross(const Genes& a, const Genes& b, BreedRandom& random) {
    Genes g = a;
    for (int s = 0; s < BREED_SLIDERS; ++s) {
        const int lo = std::min(a[std::size_t(s)], b[std::size_t(s)]);
        const int hi = std::max(a[std::size_t(s)], b[std::size_t(s)]);
        switch (random.below(3)) {
        case 0:
            g[std::size_t(s)] = a[std::size_t(s)];
            break;
        case 1:
            g[std::size_t(s)] = b[std::size_t(s)];
            break;
        default:
            g[std::size_t(s)] = std::uint8_t(lo + random.below(hi - lo + 1));
            break;
        }
    }
    for (int s = 0; s < SWITCH_SETTINGS; ++s)
        if (random.below(2) == 1) copy_setting(g, s, b);
    return g;
}

} // namespace tw
