// The user's preferences: $XDG_CONFIG_HOME/tonewright/tonewright.conf (else
// ~/.config/tonewright/tonewright.conf), a plain text file of `key = value`
// lines; blank lines and lines that begin with '#' are skipped. Each key
// gives the default of an option; the option on the command line wins.
//
//   midi = PORT           --midi of the editor and the commands (sim: the editor only)
//   printer = DEST        --printer
//   channel = N           --channel of the commands, 1 to 16
//   scale = N             --scale, 1 to 8
//   exact-aspect = yes    --exact-aspect (yes or no)
//   library = FILE        --library
//   audition = NOTES      --audition of the editor, --notes of play and render
//   vary-amount = A       --vary-amount: small, medium, large or 1 to 127
#pragma once

#include <cstddef>
#include <string>

namespace tw {

struct Preferences {
    std::string file;          // the file read; "" when there is none
    std::string midi;          // "" when not set
    std::string printer;       // "" when not set
    int channel = 0;           // 0 when not set
    int scale = 0;             // 0 when not set
    bool exact_aspect = false; // with exact_aspect_set
    bool exact_aspect_set = false;
    std::string library;     // "" when not set
    std::string audition;    // "" when not set; a phrase parse_phrase takes
    std::string vary_amount; // "" when not set
};

// Where the preferences are looked for; "" when neither XDG_CONFIG_HOME nor
// HOME says.
std::string preferences_path();

// A whole number as a preference or an option gives it: digits only, at
// most `digits` of them, from `lo` to `hi`; false for anything else.
bool whole_number(const std::string& s, std::size_t digits, int lo, int hi, int& out);

// The lines of `text`, as read from `file` (named in errors). False with one
// line for standard error ("tonewright: FILE:LINE: what") at the first bad line.
bool parse_preferences(const std::string& text, const std::string& file, Preferences& out,
                       std::string& error);

// The preferences file, when there is one: a missing file is no preferences
// (true); one that cannot be read, is not a regular file or has a bad line
// gives false and the line for standard error.
bool read_preferences(Preferences& out, std::string& error);

} // namespace tw
