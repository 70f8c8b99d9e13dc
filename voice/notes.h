// The notes of an audition phrase or a rendered sound file, as an owner
// writes them: note names with their octave, space-separated, played
// together as a chord and held for a time: "C3 E3 G3" (held the default
// second), "C2 C3 G3 E4/1500" (held 1500 ms; the hold may follow any one
// note). A name is a letter A to G, then # or b, then the octave -1 to 9, in
// scientific pitch: C4 is middle C, MIDI note 60, and A4 (note 69) is 440 Hz
// at 8'; C3 is note 48. Case does not matter for the letter.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tw::voice {

constexpr const char* DEFAULT_NOTES = "C3 E3 G3";
constexpr int DEFAULT_HOLD_MS = 1000;
constexpr int MAX_HOLD_MS = 600000; // ten minutes
constexpr std::size_t MAX_NOTES = 16;

struct Phrase {
    std::vector<int> notes; // MIDI note numbers, in the order written, none twice
    int hold_ms = DEFAULT_HOLD_MS;
};

// False with one line in `error` saying what is wrong and where.
bool parse_notes(std::string_view text, Phrase& out, std::string& error);

// "C4", "F#3", "A-1": the name parse_notes takes for a MIDI note.
std::string note_name(int note);

} // namespace tw::voice
