// The Juno-106's sixteen sliders and the settings of its two switch bytes, as
// this program names and shows them, defined once: the patch screen, F7's
// listing, `show` and the patch library's conditions read them here. In the
// listing's order: the sliders in parameter-number order, then SW1's chorus,
// sawtooth, pulse and range, then the HP filter and SW2's VCA, ENV and PWM.
#pragma once

namespace tw {

constexpr int PARAMETER_SLIDERS = 16;
constexpr int PARAMETER_COUNT = 24;
constexpr int PARAMETER_LABEL_WIDTH = 10; // the screen pads a label to this, then "= "

// The parameters after the sliders, by their place in the table.
enum SwitchParameter {
    P_CHORUS = PARAMETER_SLIDERS,
    P_SAWTOOTH,
    P_PULSE,
    P_RANGE,
    P_HP_FILTER,
    P_VCA,
    P_ENV,
    P_PWM,
};

struct ParameterFacts {
    const char* label;      // the listing's name, the screen's before its "= ", the conditions'
    const char* short_name; // a slider's column head in `show`'s table ("" for the rest)
    const char* gap;        // before the value, on the screen and in the listing
    // The words a value reads as, by value (0, 1, 2); nullptr: the number.
    const char* words[3];
    int least, most; // the values it can have: every one between, or those of `only`
    const int* only; // ends at -1; nullptr: all between
};

inline constexpr int RANGE_FEET[] = {4, 8, 16, -1};

inline constexpr ParameterFacts PARAMETERS[PARAMETER_COUNT] = {
    {"LFO Rate", "Rat", "", {}, 0, 127, nullptr},
    {"LFO Delay", "Dly", "", {}, 0, 127, nullptr},
    {"DCO LFO", "DCO", "", {}, 0, 127, nullptr},
    {"LFO PWM", "PWM", "", {}, 0, 127, nullptr},
    {"Noise lev.", "Noi", "", {}, 0, 127, nullptr},
    {"VCF Cutoff", "Cut", "", {}, 0, 127, nullptr},
    {"Resonance", "Res", "", {}, 0, 127, nullptr},
    {"VCF Env", "Env", "", {}, 0, 127, nullptr},
    {"VCF LFO", "LFO", "", {}, 0, 127, nullptr},
    {"VCF KYBD", "Kbd", "", {}, 0, 127, nullptr},
    {"VCF Level", "Lev", "", {}, 0, 127, nullptr},
    {"Attack", "A", "", {}, 0, 127, nullptr},
    {"Decay", "D", "", {}, 0, 127, nullptr},
    {"Sustain", "S", "", {}, 0, 127, nullptr},
    {"Release", "R", "", {}, 0, 127, nullptr},
    {"Sub Level", "Sub", "", {}, 0, 127, nullptr},
    {"Chorus", "", "", {"OFF"}, 0, 2, nullptr}, // 0: off, else chorus I or II
    {"Sawtooth", "", "", {"OFF", "ON"}, 0, 1, nullptr},
    {"Pulse", "", "", {"OFF", "ON"}, 0, 1, nullptr},
    {"Range", "", "", {}, 4, 16, RANGE_FEET}, // feet
    {"HP Filter", "", "", {}, 0, 3, nullptr},
    {"VCA", "", "", {"ENV", "GATE"}, 0, 1, nullptr},
    {"ENV", "", "  ", {"+", "-"}, 0, 1, nullptr}, // the envelope's polarity
    {"PWM", "", "", {"LFO", "MAN"}, 0, 1, nullptr},
};

// What value `value` of parameter `p` reads as: its word, or nullptr for the number.
constexpr const char* parameter_word(int p, int value) {
    return value >= 0 && value < 3 ? PARAMETERS[p].words[value] : nullptr;
}

} // namespace tw
