// The notes a patch is heard with: "C2 C3 G3 E4/1500" is four notes struck
// together and held 1500 ms. Names are a letter A-G, an optional # or b and
// an octave from -1 to 9, with C4 = MIDI note 60 (middle C); the hold after
// '/' is 1 to 60000 ms. Used by the audition keys, `play` and `render`.
#pragma once

#include <string>
#include <vector>

namespace tw::voice {

struct Phrase {
    std::vector<int> notes{48, 52, 55}; // MIDI note numbers, struck together
    int hold_ms = 1000;                 // from the note-ons to the note-offs
};

constexpr const char* DEFAULT_PHRASE = "C3 E3 G3/1000"; // what Phrase{} holds
constexpr int PHRASE_MAX_NOTES = 16;
constexpr int PHRASE_MAX_HOLD_MS = 60000;

// False with one line in `error` (naming the word at fault) for text that
// is not such a phrase; `out` is then left as it was.
bool parse_phrase(const std::string& text, Phrase& out, std::string& error);

// "C#3" for 49; the inverse of a note's name in a phrase.
std::string note_name(int note);

} // namespace tw::voice
