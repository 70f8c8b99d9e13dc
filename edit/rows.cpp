#include "edit/rows.h"

#include "core/state.h"
#include "midi/messages.h"

#include <algorithm>

namespace tw {

namespace {

constexpr int LOWEST = 0, HIGHEST = 127; // a MIDI data byte
constexpr std::uint8_t DATA_BITS = 0x7F; // bit 7 cannot be sent in a data byte
constexpr int NONE = -1;                 // a setting the row has no place for (range 5, 3, 2 or 0)

// A switch row: how many settings it has, which one the decoded record shows,
// and the switch byte with that setting's bits written over `raw`, every
// other bit kept.
struct SwitchRow {
    int pp;
    int count;
    int (*setting)();
    std::uint8_t (*apply)(std::uint8_t raw, int setting);
};

std::uint8_t with_bit(std::uint8_t raw, std::uint8_t bit, bool on) {
    return on ? std::uint8_t(raw | bit) : std::uint8_t(raw & ~bit);
}

// Chorus OFF, 1, 2: bit 5 set is off, else bit 6 set is level 1. Switching it
// off keeps the level bit, as the synthesizer's own OFF button does.
int chorus_setting() {
    if (data[18] != 0) return 0;
    return data[17] == 1 ? 1 : 2;
}
std::uint8_t chorus_apply(std::uint8_t raw, int s) {
    if (s == 0) return raw | 0x20;
    return with_bit(raw & ~0x20, 0x40, s == 1);
}

// Range 16', 8', 4': one of bits 0 to 2.
constexpr std::uint8_t range_bits[] = {0x01, 0x02, 0x04};
int range_setting() {
    if (data[21] == 16) return 0;
    if (data[21] == 8) return 1;
    if (data[21] == 4) return 2;
    return NONE;
}
std::uint8_t range_apply(std::uint8_t raw, int s) {
    return std::uint8_t((raw & ~0x07) | range_bits[s]);
}

// HP filter 0..3: bits 3 and 4 hold 3 minus the setting.
int hp_setting() {
    return data[22] <= 3 ? data[22] : NONE;
}
std::uint8_t hp_apply(std::uint8_t raw, int s) {
    return std::uint8_t((raw & ~0x18) | ((s ^ 3) << 3));
}

// The one-bit switches, off then on: the decoded field holds the bit's value when on.
template <int field, std::uint8_t bit> int bit_setting() {
    return data[field] == bit ? 1 : 0;
}
template <std::uint8_t bit> std::uint8_t bit_apply(std::uint8_t raw, int s) {
    return with_bit(raw, bit, s == 1);
}

// Rows 16 to 23 of the patch screen.
const SwitchRow switch_rows[] = {
    {PARAM_SW1, 3, chorus_setting, chorus_apply},
    {PARAM_SW1, 2, bit_setting<19, 0x10>, bit_apply<0x10>}, // sawtooth OFF, ON
    {PARAM_SW1, 2, bit_setting<20, 0x08>, bit_apply<0x08>}, // pulse OFF, ON
    {PARAM_SW1, 3, range_setting, range_apply},
    {PARAM_SW2, 4, hp_setting, hp_apply},
    {PARAM_SW2, 2, bit_setting<23, 0x04>, bit_apply<0x04>}, // VCA ENV, GATE
    {PARAM_SW2, 2, bit_setting<24, 0x02>, bit_apply<0x02>}, // ENV +, -
    {PARAM_SW2, 2, bit_setting<25, 0x01>, bit_apply<0x01>}, // PWM LFO, MAN
};

// Where `step` leads from `from` among `count` places; a place the row has
// none for counts as just below the first.
int stepped(int from, int count, Step step) {
    int to = from;
    switch (step) {
    case Step::down1:
        to = from - 1;
        break;
    case Step::up1:
        to = from + 1;
        break;
    case Step::down8:
        to = from - 8;
        break;
    case Step::up8:
        to = from + 8;
        break;
    case Step::lowest:
        to = 0;
        break;
    case Step::highest:
        to = count - 1;
        break;
    }
    return std::clamp(to, 0, count - 1);
}

} // namespace

std::optional<Change> stepchange(int row, Step step) {
    if (row < SLIDER_COUNT) {
        int now = data[row + 1]; // a file may have left a value above 127
        int to = stepped(now, HIGHEST - LOWEST + 1, step);
        if (to == now) return std::nullopt;
        return Change{row, std::uint8_t(to)};
    }
    const SwitchRow& sw = switch_rows[row - SLIDER_COUNT];
    int now = sw.setting();
    int to = stepped(now, sw.count, step);
    if (to == now) return std::nullopt;
    return Change{sw.pp, std::uint8_t(sw.apply(sendablevalue(sw.pp), to))};
}

std::uint8_t sendablevalue(int pp) {
    if (pp == PARAM_SW1) return data[RAW_SW1] & DATA_BITS;
    if (pp == PARAM_SW2) return data[RAW_SW2] & DATA_BITS;
    return std::uint8_t(std::min<int>(data[pp + 1], HIGHEST));
}

} // namespace tw
