// The arguments of a command (`tonewright capture ...`): its files, and the
// options it takes of --midi PORT (or --midi-in/--midi-out), --channel N,
// --patch A11, --from A11, --notes NOTES, --help. PORT is as the editor's --midi takes it.
#pragma once

#include "voice/notes.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tw {

// What a command is: its name, its help texts and the options it takes.
// Filled with designated initializers; the list of all is in commands.h.
struct CommandForm {
    const char* name = "";     // "capture"
    const char* operands = ""; // its file arguments as tonewright --help shows them: "BANK.syx"
    const char* summary = "";  // what it does, in tonewright --help's list of commands
    const char* usage = "";    // its own --help text up to its own options; the shared ones follow
    const char* status = "";   // the last paragraph of its --help text: what each exit status means
    std::size_t files = 0;     // how many file arguments it needs
    bool midi = false;         // takes --midi, --midi-in, --midi-out
    bool channel = false;      // takes --channel N
    bool patch = false;        // takes --patch A11
    bool from = false;         // takes --from A11
    const char* channel_default = "1"; // what the send channel is without --channel
    bool library = false;      // takes --library FILE, and FILE may be lib:NAME or lib:ID
    bool no_library = false;   // takes --no-library
    bool notes = false;        // takes --notes NOTES (voice/notes.h)
    bool sound_file = false;   // takes --seconds S and --rate HZ
    int (*run)(const std::vector<std::string>& args) = nullptr; // the arguments after its name
};

// The options `form` takes, --help last, as they are written.
std::vector<std::string> command_options(const CommandForm& form);

struct CommandArgs {
    std::vector<std::string> files;
    std::string midi_in = "auto";
    std::string midi_out; // "": the same as midi_in
    int channel = 1;      // 1..16
    bool channel_named = false; // --channel was given
    bool midi_given = false;    // --midi, or --midi-in and --midi-out, on the command line
    std::string channel_preferred; // the preferences file that set the channel; "" when none
    int patch = -1;       // slot of --patch, -1 when not given
    int from = 0;         // slot of --from
    std::string library;  // --library; "": TONEWRIGHT_LIBRARY or the default file
    bool no_library = false;
    voice::Phrase phrase; // --notes, else the preferences' audition, else voice::DEFAULT_PHRASE
    bool notes_named = false;
    double seconds = 0.0; // --seconds; 0 when not given
    int rate = 48000;     // --rate, in Hz
    bool help = false;
};

// False with the one line for standard error in `error`.
bool parse_command_args(const CommandForm& form, const std::vector<std::string>& args,
                        CommandArgs& out, std::string& error);

// "tonewright capture: what" and the way to the help.
std::string command_error(const CommandForm& form, const std::string& what);

// Parses `args` and answers --help, then takes the defaults the preferences
// file gives for the options not on the command line (a `midi = sim` there
// is the editor's only: a command uses the simulation only when its own
// --midi says so). The exit status to end with (0 after the help, 2 after
// the one line on standard error), or -1 to go on.
int begin_command(const CommandForm& form, const std::vector<std::string>& args, CommandArgs& out);

// "tonewright capture: LINE" on standard error.
void command_tell(const CommandForm& form, const std::string& line);

} // namespace tw
