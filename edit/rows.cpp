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

// Chorus OFF, 1, 2: the off bit set, else the level I bit set is level 1.
// Switching it off keeps the level bit, as the synthesizer's OFF button does.
int chorus_setting() {
    if (data[REC_CHORUS_OFF] != 0) return 0;
    return data[REC_CHORUS_LEVEL] == 1 ? 1 : 2;
}
std::uint8_t chorus_apply(std::uint8_t raw, int s) {
    if (s == 0) return raw | SW1_CHORUS_OFF;
    return with_bit(raw & ~SW1_CHORUS_OFF, SW1_CHORUS_I, s == 1);
}

// Range 16', 8', 4': one of bits 0 to 2.
constexpr std::uint8_t range_bits[] = {0x01, 0x02, 0x04};
int range_setting() {
    if (data[REC_RANGE] == 16) return 0;
    if (data[REC_RANGE] == 8) return 1;
    if (data[REC_RANGE] == 4) return 2;
    return NONE;
}
std::uint8_t range_apply(std::uint8_t raw, int s) {
    return std::uint8_t((raw & ~SW1_RANGE) | range_bits[s]);
}

// HP filter 0..3: its two bits hold 3 minus the setting.
int hp_setting() {
    return data[REC_HP_FILTER] <= 3 ? data[REC_HP_FILTER] : NONE;
}
std::uint8_t hp_apply(std::uint8_t raw, int s) {
    return std::uint8_t((raw & ~SW2_HP_FILTER) | ((s ^ 3) << 3));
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
    {PARAM_SW1, 2, bit_setting<REC_SAWTOOTH, SW1_SAWTOOTH>, bit_apply<SW1_SAWTOOTH>}, // OFF, ON
    {PARAM_SW1, 2, bit_setting<REC_PULSE, SW1_PULSE>, bit_apply<SW1_PULSE>},          // OFF, ON
    {PARAM_SW1, 3, range_setting, range_apply},
    {PARAM_SW2, 4, hp_setting, hp_apply},
    {PARAM_SW2, 2, bit_setting<REC_VCA_GATE, SW2_VCA_GATE>, bit_apply<SW2_VCA_GATE>}, // ENV, GATE
    {PARAM_SW2, 2, bit_setting<REC_ENV_NEGATIVE, SW2_ENV_NEGATIVE>,
     bit_apply<SW2_ENV_NEGATIVE>}, // +, -
    {PARAM_SW2, 2, bit_setting<REC_PWM_MANUAL, SW2_PWM_MANUAL>,
     bit_apply<SW2_PWM_MANUAL>}, // LFO, MAN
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
        int now = data[REC_SLIDERS + row]; // a file may have left a value above 127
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
    if (pp == PARAM_SW1) return data[REC_SW1] & DATA_BITS;
    if (pp == PARAM_SW2) return data[REC_SW2] & DATA_BITS;
    return std::uint8_t(std::min<int>(data[REC_SLIDERS + pp], HIGHEST));
}

} // namespace tw
