/*
 * Matches port names as text, for two uses: find_port resolves what the user typed against a
 * listing, and reopen_index finds a lost port among the current names. Both prefer an exact name
 * and then take the first that contains the wanted text in any case. The pointer find_port returns
 * points into the caller's vector.
 */
#include "host/midi/port_names.h"

#include <algorithm>
#include <cctype>

namespace tw {

namespace {

std::string lower(std::string s) {
    for (char& ch : s)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

bool all_digits(const std::string& s) {
    // Under six digits, std::stoul in find_port cannot overflow; a longer run is matched as text.
    return !s.empty() && s.size() < 6 &&
           std::all_of(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

} // namespace

int reopen_index(const std::vector<std::string>& names, std::string& name,
                 const std::string& wanted) {
    auto it = std::find(names.begin(), names.end(), name);
    if (it != names.end()) return int(it - names.begin());
    // A number was a place in an earlier listing, which may now be another port's, so only the
    // exact name counts.
    if (all_digits(wanted)) return -1;
    for (std::size_t n = 0; n < names.size(); ++n)
        if (lower(names[n]).find(lower(wanted)) != std::string::npos) {
            name = names[n];
            return int(n);
        }
    return -1;
}

std::string without_system(std::string wanted) {
    std::size_t system = wanted.rfind("  [");
    // "UM-ONE 20:0  [ALSA]" is cut at index 11, leaving "UM-ONE 20:0".
    if (system != std::string::npos && wanted.back() == ']') wanted.erase(system);
    return wanted;
}

const MidiPortInfo* find_port(const std::vector<MidiPortInfo>& ports, bool input,
                              const std::string& as_given) {
    const std::string wanted = without_system(as_given);
    std::vector<const MidiPortInfo*> mine;
    for (const MidiPortInfo& p : ports)
        if (p.input == input) mine.push_back(&p);
    if (all_digits(wanted)) {
        std::size_t n = std::stoul(wanted);
        return n < mine.size() ? mine[n] : nullptr;
    }
    for (const MidiPortInfo* p : mine)
        if (p->name == wanted) return p;
    for (const MidiPortInfo* p : mine)
        if (lower(p->name).find(lower(wanted)) != std::string::npos) return p;
    return nullptr;
}

} // namespace tw
