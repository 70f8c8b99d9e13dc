#include "voice/notes.h"

#include <algorithm>
#include <cctype>

namespace tw::voice {

namespace {

// Semitones above C of the letters C D E F G A B.
int letter_offset(char ch) {
    switch (std::toupper(static_cast<unsigned char>(ch))) {
    case 'C': return 0;
    case 'D': return 2;
    case 'E': return 4;
    case 'F': return 5;
    case 'G': return 7;
    case 'A': return 9;
    case 'B': return 11;
    default: return -1;
    }
}

bool digits(std::string_view s, int limit, int& out) {
    if (s.empty() || s.size() > 7) return false;
    long n = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return false;
        n = n * 10 + (ch - '0');
    }
    if (n > limit) return false;
    out = int(n);
    return true;
}

bool parse_note(std::string_view word, int& note) {
    if (word.size() < 2) return false;
    int semis = letter_offset(word[0]);
    if (semis < 0) return false;
    std::size_t at = 1;
    if (word[at] == '#') {
        ++semis, ++at;
    } else if (word[at] == 'b') {
        --semis, ++at;
    }
    bool negative = false;
    if (at < word.size() && word[at] == '-') negative = true, ++at;
    int octave = 0;
    if (!digits(word.substr(at), 9, octave)) return false;
    if (negative) {
        if (octave != 1) return false;
        octave = -1;
    }
    note = (octave + 1) * 12 + semis;
    return note >= 0 && note <= 127;
}

} // namespace

bool parse_notes(std::string_view text, Phrase& out, std::string& error) {
    Phrase p;
    bool hold_given = false;
    std::size_t k = 0;
    while (k < text.size()) {
        if (text[k] == ' ' || text[k] == '\t') {
            ++k;
            continue;
        }
        std::size_t end = k;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t')
            ++end;
        std::string_view word = text.substr(k, end - k);
        k = end;
        const std::size_t slash = word.find('/');
        if (slash != std::string_view::npos) {
            if (hold_given) {
                error = "'" + std::string(word) + "': the hold is given twice (one /MS for the chord)";
                return false;
            }
            int ms = 0;
            if (!digits(word.substr(slash + 1), MAX_HOLD_MS, ms) || ms == 0) {
                error = "'" + std::string(word) + "': the hold after / is 1 to " +
                        std::to_string(MAX_HOLD_MS) + " milliseconds";
                return false;
            }
            p.hold_ms = ms;
            hold_given = true;
            word = word.substr(0, slash);
        }
        int note = 0;
        if (!parse_note(word, note)) {
            error = "'" + std::string(word) +
                    "' is not a note: a letter A to G, # or b, an octave -1 to 9 (C4 is middle C, MIDI "
                    "note 60), up to G9";
            return false;
        }
        if (std::find(p.notes.begin(), p.notes.end(), note) != p.notes.end()) {
            error = "'" + std::string(word) + "' is given twice";
            return false;
        }
        if (p.notes.size() == MAX_NOTES) {
            error = "more than " + std::to_string(MAX_NOTES) + " notes";
            return false;
        }
        p.notes.push_back(note);
    }
    if (p.notes.empty()) {
        error = "no notes given (for example \"C3 E3 G3\" or \"C2 C3 G3 E4/1500\")";
        return false;
    }
    out = std::move(p);
    return true;
}

std::string note_name(int note) {
    static constexpr const char* names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return std::string(names[note % 12]) + std::to_string(note / 12 - 1);
}

} // namespace tw::voice
