/*
 * Turns the 18 bytes of a patch body into the values the listing shows, and tests and measures
 * patches by those values. A condition typed as text goes through parse_condition(), which finds
 * the parameter by name, then the comparison, then the value, and refuses a value the parameter
 * cannot have. condition_holds() later reads the same parameter from a body with parameter_value()
 * and compares. patch_distance() decodes the switch bits by itself for speed, so a change to how
 * parameter_value() reads a switch has to be made there too.
 */
#include "patchlib/patch_library.h"

#include "core/parameters.h"
#include "core/state.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace tw {

namespace {

constexpr int SW1 = 16; // body positions of the switch bytes
constexpr int SW2 = 17;

// The values a parameter can have, as the listing shows them; a condition
// naming another can never hold and is refused.
struct Values {
    int least, most;  // every value between, or only those of `only` when it is not empty
    const int* only;  // ends at -1
    std::string said; // how the owner is told: "OFF, 1, 2", "4, 8, 16", "0 to 127"
};

// With neither a list nor words the values are told as a range. A value without a word of its own
// is told as its number, which is how a text such as "OFF, 1, 2" comes about.
Values values_of(int parameter) {
    const ParameterFacts& f = PARAMETERS[parameter];
    Values v{f.least, f.most, f.only, ""};
    auto add = [&](const std::string& one) { v.said += (v.said.empty() ? "" : ", ") + one; };
    if (f.only) {
        for (const int* k = f.only; *k >= 0; ++k)
            add(std::to_string(*k));
    } else if (f.words[0] || f.words[1]) {
        for (int k = f.least; k <= f.most; ++k)
            add(parameter_word(parameter, k) ? parameter_word(parameter, k) : std::to_string(k));
    } else {
        v.said = std::to_string(f.least) + " to " + std::to_string(f.most);
    }
    return v;
}

bool is_value(const Values& v, long value) {
    if (value < v.least || value > v.most) return false;
    if (!v.only) return true;
    // Being between least and most is not enough when there is a list: with 4, 8, 16 the value 5
    // gets this far and is refused here.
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

// Built at the first call and kept for the whole run, so the reference stays good. A name's index
// is its parameter's number, which parse_condition() relies on.
const std::vector<std::string>& parameter_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const ParameterFacts& f : PARAMETERS)
            all.emplace_back(f.label);
        return all;
    }();
    return names;
}

int parameter_value(const PatchBody& body, int parameter) {
    const std::uint8_t s1 = body[SW1], s2 = body[SW2];
    // A slider's number is also its position in the body; the switch settings have to be picked
    // out of SW1 and SW2 by their bits.
    if (parameter >= 0 && parameter < PARAMETER_SLIDERS) return body[std::size_t(parameter)];
    switch (parameter) {
    case P_CHORUS:
        return (s1 & SW1_CHORUS_OFF) ? 0 : (s1 & SW1_CHORUS_I) ? 1 : 2;
    case P_SAWTOOTH:
        return (s1 & SW1_SAWTOOTH) ? 1 : 0;
    case P_PULSE:
        return (s1 & SW1_PULSE) ? 1 : 0;
    case P_RANGE:
        // The bits 1, 2 and 4 give 16, 8 and 4 feet. No bit set gives 0, tested first because it
        // would divide by zero.
        return (s1 & SW1_RANGE) ? 16 / (s1 & SW1_RANGE) : 0;
    case P_HP_FILTER:
        // The two bits count the other way round from the listing: stored 3 is shown as 0, stored
        // 0 as 3.
        return ((s2 & SW2_HP_FILTER) >> 3) ^ 3;
    case P_VCA:
        return (s2 & SW2_VCA_GATE) ? 1 : 0;
    case P_ENV:
        return (s2 & SW2_ENV_NEGATIVE) ? 1 : 0;
    case P_PWM:
        return (s2 & SW2_PWM_MANUAL) ? 1 : 0;
    default:
        return 0;
    }
}

// `out` is filled in step by step, so it may be partly changed when this returns false; use it
// only after true.
bool parse_condition(const std::string& text, ParameterCondition& out, std::string& error) {
    // The two-character comparisons must stand before the one-character ones: were "<" tried
    // first, "Range<=8" would leave "=8" as its value and be refused.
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
    // Words are tried before numbers, so "Chorus=OFF" becomes value 0 here and never reaches
    // strtol().
    for (int value = 0; value < 3; ++value) {
        const char* w = parameter_word(parameter, value);
        if (w && folded(rest) == folded(w)) {
            out.value = value;
            return true;
        }
    }
    char* end = nullptr;
    long v = rest.empty() ? 0 : std::strtol(rest.c_str(), &end, 10);
    const Values values = values_of(parameter);
    // The order of the tests matters: for an empty value strtol() is not called and `end` is still
    // null. A number too large for a long comes back as the largest long and fails is_value().
    if (rest.empty() || *end != '\0' || !is_value(values, v)) {
        const bool number = !rest.empty() && *end == '\0';
        const std::string& name = parameter_names()[std::size_t(parameter)];
        error = "\"" + text + "\": the value \"" + rest + "\" is " +
                (number ? "not one of " + name + "'s values (" + values.said + ")"
                        : "not a number or the listing's word (" + name +
                              "'s values: " + values.said + ")");
        return false;
    }
    // Nothing is lost in the narrowing, since is_value() has already held v between two ints.
    out.value = int(v);
    return true;
}

// The comparison is on listing values, not stored bits: "Range<=8" holds for 8 and 4 feet, and
// also for a patch with no range bit set, whose value is 0.
bool condition_holds(const ParameterCondition& c, const PatchBody& body) {
    const int v = parameter_value(body, c.parameter);
    switch (c.op) {
    case ParameterCondition::eq:
        return v == c.value;
    case ParameterCondition::ne:
        return v != c.value;
    case ParameterCondition::lt:
        return v < c.value;
    case ParameterCondition::le:
        return v <= c.value;
    case ParameterCondition::gt:
        return v > c.value;
    case ParameterCondition::ge:
        return v >= c.value;
    }
    return false;
}

int patch_distance(const PatchBody& a, const PatchBody& b) {
    constexpr int switch_weight = 32; // a switch moved is heard as much as a slider moved a quarter
    int d = 0;
    for (int k = 0; k < PARAMETER_SLIDERS; ++k)
        d += std::abs(int(a[std::size_t(k)]) - int(b[std::size_t(k)]));
    const std::uint8_t a1 = a[SW1], b1 = b[SW1], a2 = a[SW2], b2 = b[SW2];
    // Equal switch bytes mean equal settings, so the slider sum is already the whole distance.
    if (a1 == b1 && a2 == b2) return d;
    // The settings as parameter_value() gives them, from the bits: a search
    // by likeness measures a million patches.
    static constexpr int feet[8] = {0, 16, 8, 5, 4, 3, 2, 2}; // 16 / (SW1 & SW1_RANGE)
    const bool a_off = a1 & SW1_CHORUS_OFF, b_off = b1 & SW1_CHORUS_OFF;
    const int settings = (a_off != b_off || (!a_off && ((a1 ^ b1) & SW1_CHORUS_I))) +
                         !!((a1 ^ b1) & SW1_SAWTOOTH) + !!((a1 ^ b1) & SW1_PULSE) +
                         (feet[a1 & SW1_RANGE] != feet[b1 & SW1_RANGE]) +
                         !!((a2 ^ b2) & SW2_HP_FILTER) + !!((a2 ^ b2) & SW2_VCA_GATE) +
                         !!((a2 ^ b2) & SW2_ENV_NEGATIVE) + !!((a2 ^ b2) & SW2_PWM_MANUAL);
    // For example, one slider 10 apart with chorus and range both different gives 10 + 32 * 2 =
    // 74.
    return d + switch_weight * settings;
}

} // namespace tw
