#include "patchlib/patch_library.h"

#include "core/state.h"

#include <cctype>
#include <cstdlib>

namespace tw {

namespace {

constexpr int SLIDERS = 16;
constexpr int SW1 = 16; // body positions of the switch bytes
constexpr int SW2 = 17;

enum Switch { chorus = SLIDERS, sawtooth, pulse, range, hp_filter, vca, env, pwm, parameter_count };

// The listing's words for a switch's values, "" where it prints the number.
struct ValueWord {
    int parameter;
    int value;
    const char* word;
};
constexpr ValueWord value_words[] = {
    {chorus, 0, "OFF"},  {sawtooth, 0, "OFF"}, {sawtooth, 1, "ON"}, {pulse, 0, "OFF"},
    {pulse, 1, "ON"},    {vca, 0, "ENV"},      {vca, 1, "GATE"},    {env, 0, "+"},
    {env, 1, "-"},       {pwm, 0, "LFO"},      {pwm, 1, "MAN"},
};

// The values a parameter can have, as the listing shows them; a condition
// naming another can never hold and is refused.
struct Values {
    int least, most;  // every value between, or only those of `only` when it is not empty
    const int* only;  // ends at -1
    const char* said; // how the owner is told
};
constexpr int range_feet[] = {4, 8, 16, -1};

Values values_of(int parameter) {
    switch (parameter) {
    case chorus: return {0, 2, nullptr, "OFF, 1, 2"};
    case sawtooth:
    case pulse: return {0, 1, nullptr, "OFF, ON"};
    case range: return {4, 16, range_feet, "4, 8, 16"};
    case hp_filter: return {0, 3, nullptr, "0 to 3"};
    case vca: return {0, 1, nullptr, "ENV, GATE"};
    case env: return {0, 1, nullptr, "+, -"};
    case pwm: return {0, 1, nullptr, "LFO, MAN"};
    default: return {0, 127, nullptr, "0 to 127"};
    }
}

bool is_value(const Values& v, long value) {
    if (value < v.least || value > v.most) return false;
    if (!v.only) return true;
    for (const int* k = v.only; *k >= 0; ++k)
        if (*k == value) return true;
    return false;
}

// A name compared without case and spaces: "VCF Cutoff" is "vcfcutoff".
std::string folded(const std::string& s) {
    std::string out;
    for (char ch : s)
        if (ch != ' ' && ch != '\t') out += char(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

std::string trimmed(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

} // namespace

const std::vector<std::string>& parameter_names() {
    static const std::vector<std::string> names = {
        "LFO Rate",  "LFO Delay", "DCO LFO",   "LFO PWM",  "Noise lev.", "VCF Cutoff",
        "Resonance", "VCF Env",   "VCF LFO",   "VCF KYBD", "VCF Level",  "Attack",
        "Decay",     "Sustain",   "Release",   "Sub Level", "Chorus",    "Sawtooth",
        "Pulse",     "Range",     "HP Filter", "VCA",      "ENV",        "PWM"};
    return names;
}

int parameter_value(const PatchBody& body, int parameter) {
    const std::uint8_t s1 = body[SW1], s2 = body[SW2];
    if (parameter >= 0 && parameter < SLIDERS) return body[std::size_t(parameter)];
    switch (parameter) {
    case chorus: return (s1 & SW1_CHORUS_OFF) ? 0 : (s1 & SW1_CHORUS_I) ? 1 : 2;
    case sawtooth: return (s1 & SW1_SAWTOOTH) ? 1 : 0;
    case pulse: return (s1 & SW1_PULSE) ? 1 : 0;
    case range: return (s1 & SW1_RANGE) ? 16 / (s1 & SW1_RANGE) : 0;
    case hp_filter: return ((s2 & SW2_HP_FILTER) >> 3) ^ 3;
    case vca: return (s2 & SW2_VCA_GATE) ? 1 : 0;
    case env: return (s2 & SW2_ENV_NEGATIVE) ? 1 : 0;
    case pwm: return (s2 & SW2_PWM_MANUAL) ? 1 : 0;
    default: return 0;
    }
}

bool parse_condition(const std::string& text, ParameterCondition& out, std::string& error) {
    static const struct {
        const char* text;
        ParameterCondition::Op op;
    } ops[] = {{"<=", ParameterCondition::le}, {">=", ParameterCondition::ge},
               {"!=", ParameterCondition::ne}, {"<", ParameterCondition::lt},
               {">", ParameterCondition::gt},  {"=", ParameterCondition::eq}};
    // The operator is the first of < > ! = in the text; names hold none of them.
    std::size_t at = text.find_first_of("<>!=");
    if (at == std::string::npos) {
        error = "\"" + text + "\": a condition is NAME=VALUE, NAME<VALUE ... (=, !=, <, <=, >, >=)";
        return false;
    }
    const std::string name = folded(text.substr(0, at));
    int parameter = -1;
    for (std::size_t k = 0; k < parameter_names().size(); ++k)
        if (folded(parameter_names()[k]) == name) parameter = int(k);
    if (parameter < 0) {
        error = "\"" + text + "\": no parameter \"" + trimmed(text.substr(0, at)) +
                "\" (the listing's names: LFO Rate, VCF Cutoff, ..., Chorus, Range, PWM)";
        return false;
    }
    std::string rest = text.substr(at);
    bool found = false;
    for (const auto& o : ops) {
        std::size_t n = std::char_traits<char>::length(o.text);
        if (rest.compare(0, n, o.text) == 0) {
            out.op = o.op;
            rest = trimmed(rest.substr(n));
            found = true;
            break;
        }
    }
    if (!found) {
        error = "\"" + text + "\": no comparison (=, !=, <, <=, >, >=)";
        return false;
    }
    out.parameter = parameter;
    for (const ValueWord& w : value_words) {
        if (w.parameter == parameter && folded(rest) == folded(w.word)) {
            out.value = w.value;
            return true;
        }
    }
    char* end = nullptr;
    long v = rest.empty() ? 0 : std::strtol(rest.c_str(), &end, 10);
    const Values values = values_of(parameter);
    if (rest.empty() || *end != '\0' || !is_value(values, v)) {
        const bool number = !rest.empty() && *end == '\0';
        const std::string& name = parameter_names()[std::size_t(parameter)];
        error = "\"" + text + "\": the value \"" + rest + "\" is " +
                (number ? "not one of " + name + "'s values (" + values.said + ")"
                        : "not a number or the listing's word (" + name + "'s values: " + values.said + ")");
        return false;
    }
    out.value = int(v);
    return true;
}

bool condition_holds(const ParameterCondition& c, const PatchBody& body) {
    const int v = parameter_value(body, c.parameter);
    switch (c.op) {
    case ParameterCondition::eq: return v == c.value;
    case ParameterCondition::ne: return v != c.value;
    case ParameterCondition::lt: return v < c.value;
    case ParameterCondition::le: return v <= c.value;
    case ParameterCondition::gt: return v > c.value;
    case ParameterCondition::ge: return v >= c.value;
    }
    return false;
}

int patch_distance(const PatchBody& a, const PatchBody& b) {
    constexpr int switch_weight = 32; // a switch moved is heard as much as a slider moved a quarter
    int d = 0;
    for (int k = 0; k < SLIDERS; ++k) d += std::abs(int(a[std::size_t(k)]) - int(b[std::size_t(k)]));
    const std::uint8_t a1 = a[SW1], b1 = b[SW1], a2 = a[SW2], b2 = b[SW2];
    if (a1 == b1 && a2 == b2) return d;
    // The settings as parameter_value() gives them, from the bits: a search
    // by likeness measures a million patches.
    static constexpr int feet[8] = {0, 16, 8, 5, 4, 3, 2, 2}; // 16 / (SW1 & SW1_RANGE)
    const bool a_off = a1 & SW1_CHORUS_OFF, b_off = b1 & SW1_CHORUS_OFF;
    const int settings = (a_off != b_off || (!a_off && ((a1 ^ b1) & SW1_CHORUS_I))) + !!((a1 ^ b1) & SW1_SAWTOOTH) +
                         !!((a1 ^ b1) & SW1_PULSE) + (feet[a1 & SW1_RANGE] != feet[b1 & SW1_RANGE]) +
                         !!((a2 ^ b2) & SW2_HP_FILTER) + !!((a2 ^ b2) & SW2_VCA_GATE) +
                         !!((a2 ^ b2) & SW2_ENV_NEGATIVE) + !!((a2 ^ b2) & SW2_PWM_MANUAL);
    return d + switch_weight * settings;
}

} // namespace tw
