// The command front: what each command (`tonewright capture ...`) and the
// editor (`tonewright [OPTIONS]`) are, one parser for all of their command
// lines, and their help texts made from the same forms.
//
// An option is one row of the table in command_args.cpp (its name, its value,
// its help line when every command says the same of it, what it sets); a form
// names the options it takes in `.options`. What a command's own option means
// is said in its `.usage`, and the command reads it with CommandArgs::last,
// all or has.
#pragma once

#include "voice/notes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tw {

struct CommandArgs;

// What a command is: its name, its help texts and the options it takes.
// Filled with designated initializers; the list of all is in commands.cpp.
struct CommandForm {
    const char* name = "";     // "capture"; "" for the editor (tonewright OPTIONS)
    const char* operands = ""; // its operands as tonewright --help shows them: "BANK.syx"
    const char* summary = "";  // what it does, in tonewright --help's list of commands
    const char* usage = "";    // its own --help text up to the shared options' lines
    const char* status = "";   // the last paragraph of its --help text: what each exit status means
    // How many operands it takes at most where `operands` cannot say it (the
    // bank's action and that action's words); 0: as `operands` says
    // (operand_count).
    std::size_t most = 0;
    // The options it takes, as written, in the order its synopsis gives them:
    // "--patch --midi --channel --library". --help (and -h) every form takes.
    const char* options = "";
    const char* channel_default = "1"; // what the send channel is without --channel
    // The command itself, given the arguments after its name as begin_command
    // made them (run_form).
    int (*run)(const CommandArgs& a) = nullptr;
};

// The options `form` takes, --help last, as they are written (--midi takes
// --midi-in and --midi-out with it).
std::vector<std::string> command_options(const CommandForm& form);

// How many operands `form` takes, as its `operands` say: each word one, a
// word in brackets ("[WORDS...]") only when given, a word ending in "..."
// ("PATCH...") once or more; `most` when the form gives it.
struct OperandCount {
    std::size_t least = 0, most = 0;
};
OperandCount operand_count(const CommandForm& form);

// True when `form` takes `option` ("--library").
bool takes_option(const CommandForm& form, const std::string& option);

// Every option of the table, as written.
std::vector<std::string> all_option_names();

struct CommandArgs {
    std::vector<std::string> files; // the operands
    std::string midi_in = "auto";
    std::string midi_out;          // "": the same as midi_in
    int channel = 1;               // 1..16
    bool channel_named = false;    // --channel was given
    bool midi_given = false;       // --midi, or --midi-in and --midi-out, on the command line
    std::string channel_preferred; // the preferences file that set the channel; "" when none
    int patch = -1;                // slot of --patch, -1 when not given
    int from = 0;                  // slot of --from
    // --library; after begin_command the library file itself (library_file).
    std::string library;
    bool library_named = false; // --library was given
    bool no_library = false;
    voice::Phrase phrase; // --notes, else the preferences' audition, else voice::DEFAULT_PHRASE
    bool notes_named = false;
    double seconds = 0.0; // --seconds; 0 when not given
    int rate = 48000;     // --rate, in Hz
    int scale = 0;        // --scale; 0 when not given
    bool help = false;
    bool version = false; // --version, -V
    // Every other option given, in the order given: (name, value), a flag's value "".
    std::vector<std::pair<std::string, std::string>> values;

    std::vector<std::string> all(const std::string& option) const; // the values given to it
    bool has(const std::string& option) const;                     // given at all
    std::string last(const std::string& option) const; // its last value; "" when not given
};

// False with the one line for standard error in `error`. "--" ends the
// options of a form that takes operands: every argument after it is one.
bool parse_command_args(const CommandForm& form, const std::vector<std::string>& args,
                        CommandArgs& out, std::string& error);

// "tonewright capture: what (see tonewright capture --help)"; the editor's:
// "tonewright: what (see --help)".
std::string command_error(const CommandForm& form, const std::string& what);

// The form's --help text: its usage, the shared options' lines, -h and the
// exit status.
std::string command_help(const CommandForm& form);

// "  --midi PORT        the port ..." for each option of `form` that has a
// help line of the table, in the table's order.
std::string option_lines(const CommandForm& form);

// One line of tonewright --help's list of commands: "  tonewright NAME
// OPERANDS [--patch A11] ..." and the summary beside it or below it, within
// 80 columns.
std::string command_line(const CommandForm& form);

// Parses `args` and answers --help, then takes the defaults the preferences
// file gives for the options not on the command line (a `midi = sim` there
// is the editor's only: a command uses the simulation only when its own
// --midi says so), and the library file (library_file). The exit status to
// end with (0 after the help, 2 after the one line on standard error), or -1
// to go on.
int begin_command(const CommandForm& form, const std::vector<std::string>& args, CommandArgs& out);

// The command of `form` on the arguments after its name: begin_command, then
// its run. The exit status.
int run_form(const CommandForm& form, const std::vector<std::string>& args);

// "tonewright capture: LINE" on standard error.
void command_tell(const CommandForm& form, const std::string& line);
// command_error's line on standard error; returns 2.
int command_usage_error(const CommandForm& form, const std::string& what);

} // namespace tw
