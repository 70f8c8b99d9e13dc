// The host's command line: which real devices stand behind the PC's.
#pragma once

#include <string>
#include <vector>

namespace tw {

struct HostOptions {
    std::string midi_in = "auto"; // --midi, or --midi-in
    std::string midi_out;         // --midi-out; empty: the same as midi_in
    std::string printer = "auto"; // --printer
    std::string bank;             // --bank: the bank file every received dump goes into
    std::string library;          // --library: the patch library's file; empty: the default
    bool library_given =
        false; // --library on the command line (not the preferences' or the environment's)
    bool no_library = false;    // --no-library: received patches are not kept in a library
    std::string audio = "auto"; // --audio: where the simulation sounds (auto, sdl, jack, none)
    std::string keyboard;       // --keyboard: a MIDI port whose notes play the simulation
    std::string audition;       // --audition: the notes Shift+F6 plays; empty: the default
    std::string vary_amount = "small"; // --vary-amount: how far Shift+F8 goes
    int scale = 0;                     // --scale; 0: fit the screen
    bool fullscreen = false;
    bool exact_aspect = false; // --exact-aspect: exactly 4:3 at any size, area-weighted
    bool list_ports = false;
    bool help = false;
    bool version = false;
};

struct OptionsResult {
    HostOptions options;
    std::string error; // non-empty: the one line for standard error, without a line end
};

// args are the arguments after the program name.
OptionsResult parse_options(const std::vector<std::string>& args);
// The same over other defaults (the preferences): what args give wins.
OptionsResult parse_options(const std::vector<std::string>& args, const HostOptions& defaults);

// The text --help prints; its list of commands is the commands' own.
std::string usage_text();

// Every option the editor takes, as it is written ("--midi").
std::vector<std::string> option_names();

} // namespace tw
