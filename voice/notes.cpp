/*
 * Turns phrase text into MIDI note numbers with a hold time, and a note number back into a name.
 * The text is cut at its first slash and the hold is checked before the notes; the words then go
 * one by one through the note parser. The helpers report failure as -1, which no valid note or
 * hold can equal. The result is built in a local phrase and copied out only after the last check.
 */
#include "voice/notes.h"

#include <algorithm>
#include <sstream>

namespace tw::voice {

namespace {

constexpr int LETTER_SEMITONE[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G above C
constexpr const char* NAMES[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// A note's name as a MIDI note number; -1 when the word is none.
int parse_note(const std::string& w) {
    if (w.empty()) return -1;
    char letter = char(w[0] & ~0x20); // upper case
    if (letter < 'A' || letter > 'G') return -1;
    int semitone = LETTER_SEMITONE[letter - 'A'];
    std::size_t at = 1;
    if (at < w.size() && w[at] == '#') {
        // The semitone may step outside 0 to 11 and so cross the octave: B#3 gives 48 + 12 = 60,
        // the same as C4.
        ++semitone;
        ++at;
    } else if (at < w.size() && w[at] == 'b') {
        --semitone;
        ++at;
    }
    bool negative = at < w.size() && w[at] == '-';
    if (negative) ++at;
    // Exactly one digit must be left. The length test comes first, so a bare "C" never reads past
    // its end.
    if (at + 1 != w.size() || w[at] < '0' || w[at] > '9') return -1;
    int octave = (w[at] - '0') * (negative ? -1 : 1);
    if (negative && octave != -1) return -1;
    int note = (octave + 1) * 12 + semitone;
    // The top octave is cut short here: G9 is 120 + 7 = 127, G#9 is refused.
    return note >= 0 && note <= 127 ? note : -1;
}

// The hold in milliseconds; -1 when the text is not a whole number in range.
int parse_hold(const std::string& t) {
    // Five digits are enough for the maximum and keep the sum below from overflowing.
    if (t.empty() || t.size() > 5) return -1;
    int ms = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return -1;
        ms = ms * 10 + (c - '0');
    }
    return ms >= 1 && ms <= PHRASE_MAX_HOLD_MS ? ms : -1;
}

} // namespace

bool parse_phrase(const std::string& text, Phrase& out, std::string& error) {
    Phrase p;
    p.notes.clear();
    std::string notes_part = text;
    std::size_t slash = text.find('/');
    if (slash != std::string::npos) {
        notes_part = text.substr(0, slash);
        std::string hold = text.substr(slash + 1);
        p.hold_ms = parse_hold(hold);
        if (p.hold_ms < 0) {
            error = "bad hold '" + hold + "' in notes '" + text + "': milliseconds from 1 to " +
                    std::to_string(PHRASE_MAX_HOLD_MS);
            return false;
        }
    }
    std::istringstream words(notes_part);
    for (std::string w; words >> w;) {
        int note = parse_note(w);
        if (note < 0) {
            error = "bad note '" + w + "' in notes '" + text +
                    "': a name such as C3, F#4 or Bb2 (C4 is middle C)";
            return false;
        }
        // Numbers are compared, not spellings, so C#3 and Db3 together count as a repeat.
        if (std::find(p.notes.begin(), p.notes.end(), note) != p.notes.end()) {
            error = "note '" + w + "' twice in notes '" + text + "'";
            return false;
        }
        p.notes.push_back(note);
    }
    if (p.notes.empty()) {
        error = "no note in notes '" + text + "': names such as \"C3 E3 G3\", then /MS to hold";
        return false;
    }
    if (int(p.notes.size()) > PHRASE_MAX_NOTES) {
        error = "too many notes in '" + text + "': at most " + std::to_string(PHRASE_MAX_NOTES);
        return false;
    }
    out = p;
    return true;
}

std::string note_name(int note) {
    if (note < 0 || note > 127) return "?";
    return std::string(NAMES[note % 12]) + std::to_string(note / 12 - 1);
}

} // namespace tw::voice
