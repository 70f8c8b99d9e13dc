/*
 * Turns a command's arguments into a CommandArgs and writes its help and error texts. A single
 * option table drives both: a form names the options it accepts, and the table says whether each
 * takes a value, how it is checked and what help prints. Parsing comes first, then help or the
 * preferences, which fill in only what the command line left open, and then the command itself
 * runs. A new option therefore needs a row in the table and its name in the options of each form
 * that takes it.
 */
#include "commands/command_args.h"

#include "bank/slot.h"
#include "edit/breed.h"
#include "host/preferences.h"
#include "patchlib/patch_library.h"
#include "patchlib/patch_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace tw {

namespace {

// Used for both the check and the message of --seconds.
constexpr int MAX_SECONDS = 300;
// The help text of --rate spells these two limits out, so a change here needs one there too.
constexpr int MIN_RATE = 8000, MAX_RATE = 192000;
// The help text of --scale repeats this limit as a plain 8.
constexpr int MAX_SCALE = 8;

// A length of sound: 0.01 s to MAX_SECONDS, digits with at most one point.
bool decimal_seconds(const std::string& s, double& out) {
    // Only digits and a point pass, so signs, exponents and words such as inf never reach strtod.
    // ".5" passes and gives 0.5; "1e3", "1.2.3" and "." are refused.
    if (s.empty() || s.size() > 12 || s.find_first_not_of("0123456789.") != std::string::npos ||
        std::count(s.begin(), s.end(), '.') > 1 || s == ".")
        return false;
    const double v = std::strtod(s.c_str(), nullptr);
    // out is written only after the range check, so a refused value leaves it as it was. "0.005"
    // is well formed but stops here.
    if (v < 0.01 || v > MAX_SECONDS) return false;
    out = v;
    return true;
}

// For --patch with Z9 this gives: bad value 'Z9' for --patch: A11 to B88. The caller puts the
// command's name before it.
std::string bad_value(const std::string& v, const char* option, const std::string& range) {
    return "bad value '" + v + "' for " + option + ": " + range;
}

// One option. `take` checks the value and sets what it sets (false with what
// is wrong in `what`); every option given is also kept in CommandArgs::values.
struct OptionRow {
    const char* name;
    // Also decides how the parser reads the option: with a text here a value is required, with
    // nullptr one is refused. The text itself is shown only in the list of commands.
    const char* value; // "PORT"; nullptr: a flag
    // Its lines in a command's --help ("%s": the default), when every command
    // says the same of it; nullptr: the command's own usage says it.
    const char* help;
    const char* editor_help; // the editor's lines, when they differ; nullptr: help's
    bool listed;             // [--patch A11] in tonewright --help's list of commands
    // Read only by option_lines, to place the note on the preferences file. Setting it does not
    // fetch a default: begin_command does that for each option by name.
    bool preferred;          // its default may come from the preferences file
    // nullptr when there is nothing to check or set here; the option is then found only through
    // CommandArgs::values.
    bool (*take)(CommandArgs& a, const std::string& v, std::string& what);
};

// The order of the rows is the order of the help lines, whatever order a form names its options
// in. Preferred rows are best kept together, since the note follows each run of them.
constexpr OptionRow option_rows[] = {
    {"--patch", "A11", nullptr, nullptr, true, false,
     [](CommandArgs& a, const std::string& v, std::string& what) {
         // The comma expression sets the message and then yields false, so the whole is true only
         // when slot_of accepted the value. Several rows below use the same pattern.
         return slot_of(v, a.patch) || (what = bad_value(v, "--patch", "A11 to B88"), false);
     }},
    {"--from", "A11", nullptr, nullptr, true, false,
     [](CommandArgs& a, const std::string& v, std::string& what) {
         return slot_of(v, a.from) || (what = bad_value(v, "--from", "A11 to B88"), false);
     }},
    {"--midi", "PORT",
     "  --midi PORT        the port of the synthesizer (default: auto, the first\n"
     "                     interface connected; with none the command stops, as\n"
     "                     it never takes the simulated synthesizer unless\n"
     "                     --midi sim says so); PORT as the editor takes it (see\n"
     "                     tonewright --help)\n",
     "  --midi PORT        the MIDI port to receive from and send to (default: auto)\n", true, true,
     [](CommandArgs& a, const std::string& v, std::string&) {
         // A single port is held as midi_in with an empty midi_out; begin_command stores a
         // preferred port in the same way.
         a.midi_in = v, a.midi_out.clear();
         return true;
     }},
    {"--midi-in", "PORT", "  --midi-in PORT     the port to receive from, with --midi-out\n",
     nullptr, false, true,
     [](CommandArgs& a, const std::string& v, std::string&) {
         a.midi_in = v;
         return true;
     }},
    {"--midi-out", "PORT", "  --midi-out PORT    the port to send to, with --midi-in\n", nullptr,
     false, true,
     [](CommandArgs& a, const std::string& v, std::string&) {
         a.midi_out = v;
         return true;
     }},
    {"--list-ports", nullptr, "  --list-ports       list the MIDI ports and exit\n", nullptr, false,
     false, nullptr},
    {"--printer", "DEST", "  --printer DEST     where F7 prints (default: auto)\n", nullptr, false,
     false, nullptr},
    {"--bank", "BANK.syx",
     "  --bank BANK.syx    store every patch dump received in its slot of BANK.syx,\n"
     "                     as capture does\n",
     nullptr, false, false, nullptr},
    {"--channel", "N", "  --channel N        the send channel, 1 to 16 (default: %s)\n", nullptr,
     true, true,
     [](CommandArgs& a, const std::string& v, std::string& what) {
         // Keeps begin_command from putting the preferred channel over this one. It is set before
         // the check, but a bad value ends the parse anyway.
         a.channel_named = true;
         return whole_number(v, 2, 1, 16, a.channel) ||
                (what = bad_value(v, "--channel", "1 to 16"), false);
     }},
    {"--library", "FILE",
     "  --library FILE     the patch library (default: $TONEWRIGHT_LIBRARY, else\n"
     "                     $XDG_DATA_HOME/tonewright/library.sqlite)\n",
     "  --library FILE     the patch library every patch received goes into\n"
     "                     (default: $TONEWRIGHT_LIBRARY, else\n"
     "                     $XDG_DATA_HOME/tonewright/library.sqlite)\n",
     false, false,
     [](CommandArgs& a, const std::string& v, std::string&) {
         // The flag is what lets the parser refuse --library together with --no-library, in
         // whichever order they come.
         a.library = v, a.library_named = true;
         return true;
     }},
    {"--no-library", nullptr, "  --no-library       keep nothing in the patch library\n",
     "  --no-library       keep no received patch in the library\n"
     "                     (the simulated synthesizer's are kept only when\n"
     "                     --library is given)\n",
     false, false,
     [](CommandArgs& a, const std::string&, std::string&) { return a.no_library = true; }},
    {"--audition", "NOTES",
     "  --audition NOTES   the notes Shift+F6 plays after sending the patch, then\n"
     "                     /MS to hold them (default: \"%s\"; C4 is\n"
     "                     middle C)\n",
     nullptr, false, false,
     [](CommandArgs&, const std::string& v, std::string& what) {
         // The phrase is parsed only to check it and is then dropped. Whoever needs the notes
         // reads the text from CommandArgs::values.
         voice::Phrase phrase;
         return voice::parse_phrase(v, phrase, what);
     }},
    {"--audio", "OUT",
     "  --audio OUT        where the simulated synthesizer (--midi sim) sounds: auto\n"
     "                     (JACK when --keyboard is a JACK port, else sdl), sdl\n"
     "                     (PipeWire, PulseAudio or ALSA), jack, none\n",
     nullptr, false, false,
     [](CommandArgs&, const std::string& v, std::string& what) {
         // Checks only; the accepted word is kept in CommandArgs::values.
         return v == "auto" || v == "sdl" || v == "jack" || v == "none" ||
                (what = bad_value(v, "--audio", "auto, sdl, jack or none"), false);
     }},
    {"--keyboard", "PORT",
     "  --keyboard PORT    a MIDI keyboard whose notes play the simulated synthesizer\n", nullptr,
     false, false, nullptr},
    {"--notes", "NOTES",
     "  --notes NOTES      the notes, played together and held (default: the\n"
     "                     preferences' audition, else \"%s\"): note\n"
     "                     names with their octave, C4 = middle C (MIDI note\n"
     "                     60); /MS at the end holds them MS milliseconds, as in\n"
     "                     \"C2 C3 G3 E4/1500\"\n",
     nullptr, true, false,
     [](CommandArgs& a, const std::string& v, std::string& what) {
         std::string why;
         if (!voice::parse_phrase(v, a.phrase, why)) {
             what = "bad value for --notes: " + why;
             return false;
         }
         // The assignment gives true as the result, and the flag keeps the preferences' audition
         // from replacing these notes.
         return a.notes_named = true;
     }},
    {"--seconds", "S",
     "  --seconds S        the file's length (default: until the sound has died\n"
     "                     away after the notes are let go, at most 30 s more)\n",
     nullptr, false, false,
     [](CommandArgs& a, const std::string& v, std::string& what) {
         return decimal_seconds(v, a.seconds) ||
                (what = bad_value(v, "--seconds",
                                  "0.01 to " + std::to_string(MAX_SECONDS) + " seconds"),
                 false);
     }},
    {"--rate", "HZ", "  --rate HZ          the sample rate, 8000 to 192000 (default: 48000)\n",
     nullptr, false, false,
     [](CommandArgs& a, const std::string& v, std::string& what) {
         return whole_number(v, 6, MIN_RATE, MAX_RATE, a.rate) ||
                (what = bad_value(v, "--rate",
                                  std::to_string(MIN_RATE) + " to " + std::to_string(MAX_RATE) +
                                      " Hz"),
                 false);
     }},
    {"--scale", "N",
     "  --scale N          a window of N times 640 x 480, N from 1 to 8\n"
     "                     (default: the picture at whole-number factors that\n"
     "                     fits the screen, the nearest to 4:3)\n",
     nullptr, false, false,
     [](CommandArgs& a, const std::string& v, std::string& what) {
         return whole_number(v, 3, 1, MAX_SCALE, a.scale) ||
                (what = bad_value(v, "--scale",
                                  "a whole number from 1 to " + std::to_string(MAX_SCALE)),
                 false);
     }},
    {"--fullscreen", nullptr, "  --fullscreen       fill the whole screen\n", nullptr, false, false,
     nullptr},
    {"--exact-aspect", nullptr,
     "  --exact-aspect     an exact 4:3 picture at any size, smoothly scaled\n", nullptr, false,
     false, nullptr},
    {"--vary-amount", "A",
     "  --vary-amount A    how far Shift+F8 varies the patch: small (the default),\n"
     "                     medium, large, or the most a slider moves, 1 to 127\n",
     nullptr, false, false,
     [](CommandArgs&, const std::string& v, std::string& what) {
         return parse_vary_amount(v) ||
                (what = bad_value(v, "--vary-amount", "small, medium, large or 1 to 127"), false);
     }},
    // The patch library's commands' own options: what each means is in its usage.
    {"--tag", "T", nullptr, nullptr, true, false, nullptr},
    {"--where", "EXPR", nullptr, nullptr, true, false, nullptr},
    {"--favourites", nullptr, nullptr, nullptr, true, false, nullptr},
    {"--like", "PATCH", nullptr, nullptr, true, false, nullptr},
    {"--within", "N", nullptr, nullptr, true, false, nullptr},
    {"--limit", "N", nullptr, nullptr, true, false, nullptr},
    {"--offset", "N", nullptr, nullptr, true, false, nullptr},
    {"--json", nullptr, nullptr, nullptr, true, false, nullptr},
    {"--remove", nullptr, nullptr, nullptr, true, false, nullptr},
    {"--replace", nullptr, nullptr, nullptr, true, false, nullptr},
    {"--from-banks", nullptr, nullptr, nullptr, true, false, nullptr},
    {"--family", "PATCH", nullptr, nullptr, true, false, nullptr},
    {"--count", "N", nullptr, nullptr, true, false, nullptr},
    {"--amount", "A", nullptr, nullptr, true, false, nullptr},
    {"--seed", "S", nullptr, nullptr, true, false, nullptr},
    {"--steps", "N", nullptr, nullptr, true, false, nullptr},
    {"--into", "lib:BANK", nullptr, nullptr, true, false, nullptr},
    // Every form's.
    {"--help", nullptr, "  -h, --help         show this text and exit\n", nullptr, false, false,
     [](CommandArgs& a, const std::string&, std::string&) { return a.help = true; }},
    {"--version", nullptr, "  -V, --version      show the version and exit\n", nullptr, false,
     false, [](CommandArgs& a, const std::string&, std::string&) { return a.version = true; }},
};

// Compares whole names, dashes included, and gives nullptr for an unknown one. The pointer is into
// the constant table, so it stays valid.
const OptionRow* row_of(const std::string& name) {
    for (const OptionRow& r : option_rows)
        if (name == r.name) return &r;
    return nullptr;
}

// The names in `form.options`, with --midi's two companions.
std::vector<std::string> named(const CommandForm& form) {
    // For "--midi --library --no-library" the result is --midi, --midi-in, --midi-out, --library,
    // --no-library. A form therefore names only --midi to accept all three.
    std::vector<std::string> names;
    for (const char* p = form.options; *p;) {
        const char* end = std::strchr(p, ' ');
        const std::size_t n = end ? std::size_t(end - p) : std::strlen(p);
        // A doubled space gives an empty name, which is passed over.
        if (n) names.emplace_back(p, n);
        if (names.size() && names.back() == "--midi")
            names.insert(names.end(), {"--midi-in", "--midi-out"});
        // Steps over the space only when there was one, so that p stops on the terminating zero
        // and not behind it.
        p += n + (end ? 1 : 0);
    }
    return names;
}

// Fills in the first "%s" of a help text; a text without one comes back unchanged. Every option
// but --channel gets the default phrase, so a new row with another default needs its own case
// here.
std::string with_default(const OptionRow& r, const char* text, const CommandForm& form) {
    std::string line = text;
    const std::size_t at = line.find("%s");
    if (at != std::string::npos)
        line.replace(at, 2,
                     std::strcmp(r.name, "--channel") == 0 ? form.channel_default
                                                           : voice::DEFAULT_PHRASE);
    return line;
}

constexpr const char* PREFERENCES_NOTE =
    "  (the defaults of these options can be set in the preferences file,\n"
    "  $XDG_CONFIG_HOME/tonewright/tonewright.conf: see man tonewright)\n";

// tonewright --help's list: the synopsis at the start of a line, wrapped
// before a '[' at SYNOPSIS_BELOW; what the command does beside it at this
// column when both fit in 80 columns, else below it at SUMMARY_BELOW.
constexpr std::size_t SUMMARY_BESIDE = 34;
constexpr std::size_t SUMMARY_BELOW = 21;
constexpr std::size_t SYNOPSIS_BELOW = 18;
constexpr std::size_t LINE_WIDTH = 80;

} // namespace

// Keeps the order of the command line and any repeats, for options that may be given more than
// once.
std::vector<std::string> CommandArgs::all(const std::string& option) const {
    std::vector<std::string> out;
    for (const auto& [name, value] : values)
        if (name == option) out.push_back(value);
    return out;
}

// True for flags as well, since the parser stores them with an empty value. The short forms -h and
// -V set only their own fields and are not found here.
bool CommandArgs::has(const std::string& option) const {
    return std::any_of(values.begin(), values.end(),
                       [&](const auto& v) { return v.first == option; });
}

// The last one given wins. For an option with a value, an empty result means it was not given,
// because the parser refuses empty values.
std::string CommandArgs::last(const std::string& option) const {
    std::vector<std::string> v = all(option);
    return v.empty() ? std::string() : v.back();
}

bool takes_option(const CommandForm& form, const std::string& option) {
    // Accepted by every form, whether or not its options name it.
    if (option == "--help") return true;
    const std::vector<std::string> names = named(form);
    return std::find(names.begin(), names.end(), option) != names.end();
}

std::vector<std::string> command_options(const CommandForm& form) {
    std::vector<std::string> o = named(form);
    // Removed first, so that a form that does name --help still lists it once, at the end.
    o.erase(std::remove(o.begin(), o.end(), "--help"), o.end());
    o.push_back("--help");
    return o;
}

std::vector<std::string> all_option_names() {
    std::vector<std::string> names;
    for (const OptionRow& r : option_rows)
        names.push_back(r.name);
    return names;
}

std::string command_error(const CommandForm& form, const std::string& what) {
    // The form with an empty name is the editor's, which has no command word to show or to ask
    // help for.
    if (!*form.name) return "tonewright: " + what + " (see --help)";
    return std::string("tonewright ") + form.name + ": " + what + " (see tonewright " + form.name +
           " --help)";
}

// Reads the counts from the synopsis text itself: a word that begins with '[' is optional, and
// "..." anywhere in a word lifts the upper limit. "BANK.syx" gives 1 and 1, "[FILE...]" gives 0
// and no limit.
OperandCount operand_count(const CommandForm& form) {
    OperandCount n;
    bool repeated = false;
    std::istringstream words(form.operands);
    for (std::string w; words >> w;) {
        if (w.front() != '[') ++n.least;
        ++n.most;
        repeated = repeated || w.find("...") != std::string::npos;
    }
    if (repeated) n.most = SIZE_MAX;
    // A count set in the form overrides the one read from the text, even a repeated operand's; 0
    // means none is set.
    if (form.most) n.most = form.most;
    return n;
}

// Works in two steps: the loop takes the arguments one by one, then the rules between options and
// the operand count are checked, so these do not depend on the order given. On false, out may be
// partly filled and only error is of use.
bool parse_command_args(const CommandForm& form, const std::vector<std::string>& args,
                        CommandArgs& out, std::string& error) {
    const OperandCount count = operand_count(form);
    const std::size_t most = count.most;
    bool operands_only = false;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        if (operands_only) {
            out.files.push_back(a);
            continue;
        }
        // After this everything is an operand, even a name with a leading dash. A form without
        // operands does not take it, and the check below reports it as an unknown option.
        if (a == "--" && most > 0) {
            operands_only = true;
            continue;
        }
        // The short forms of the two options every program answers.
        if (a == "-h") {
            out.help = true;
            continue;
        }
        if (a == "-V" && takes_option(form, "--version")) {
            out.version = true;
            continue;
        }
        // Refuses "-x" and also "-5", while a lone "-" has size 1 and passes on as an operand.
        if (a.size() > 1 && a[0] == '-' && (a[1] != '-' || a.size() == 2)) {
            error = command_error(form, "unknown option '" + a + "'");
            return false;
        }
        if (a.rfind("--", 0) != 0) {
            out.files.push_back(a);
            continue;
        }
        const std::size_t eq = a.find('=');
        // Without '=' eq is npos and substr gives the whole argument.
        const std::string name = a.substr(0, eq);
        const OptionRow* row = row_of(name);
        // An option of another command gets the same message as one that does not exist.
        if (!row || !takes_option(form, name)) {
            error = command_error(form, "unknown option '" + name + "'");
            return false;
        }
        std::string v;
        if (!row->value) {
            if (eq != std::string::npos) {
                error = command_error(form, "option '" + name + "' takes no value");
                return false;
            }
        } else {
            // "--rate=48000" and "--rate 48000" are the same. A following argument that starts
            // with "--" is not taken as the value, so such a value must be written with '='; one
            // with a single dash is taken.
            if (eq != std::string::npos)
                v = a.substr(eq + 1);
            else if (k + 1 < args.size() && args[k + 1].rfind("--", 0) != 0)
                v = args[++k];
            // Catches both a missing value and an empty one, as in "--library=".
            if (v.empty()) {
                error = command_error(form, "option '" + name + "' needs a value");
                return false;
            }
        }
        std::string what;
        // Run in the order of the arguments, so a repeated option overwrites the field set by the
        // earlier one.
        if (row->take && !row->take(out, v, what)) {
            error = command_error(form, what);
            return false;
        }
        out.values.emplace_back(name, v);
    }
    const bool pair = out.has("--midi"), in = out.has("--midi-in"), outp = out.has("--midi-out");
    out.midi_given = pair || in || outp;
    // A request for help passes over the combination and operand checks below, but an unknown
    // option or a bad value has already ended the parse in the loop.
    if (out.help) return true;
    if (pair && (in || outp)) {
        error = command_error(form, "--midi cannot be combined with --midi-in or --midi-out");
        return false;
    }
    if (out.no_library && out.library_named) {
        error = command_error(form, "--library cannot be combined with --no-library");
        return false;
    }
    if (in != outp) {
        error = command_error(form, in ? "--midi-in needs --midi-out as well"
                                       : "--midi-out needs --midi-in as well");
        return false;
    }
    if (out.files.size() < count.least) {
        error = command_error(form, "missing argument");
        return false;
    }
    if (out.files.size() > most) {
        // files[most] is the first operand too many: with most 1 and two files it names files[1].
        error = command_error(form, "unexpected argument '" + out.files[most] + "'");
        return false;
    }
    return true;
}

std::string option_lines(const CommandForm& form) {
    std::string text;
    bool note = false; // a preferred option's line is out, the note not yet
    for (const OptionRow& r : option_rows) {
        // Only the nameless form uses editor_help, and only where a row has one.
        const char* help = *form.name || !r.editor_help ? r.help : r.editor_help;
        if (!help || !takes_option(form, r.name)) continue;
        // The note waits for the first shown row that is not preferred. In capture's help it comes
        // after the --midi-out line and before --library. It cannot be left over at the end, since
        // every form shows --help, which is not preferred.
        if (note && !r.preferred) text += PREFERENCES_NOTE, note = false;
        text += with_default(r, help, form);
        note = note || (r.preferred && *form.name);
    }
    return text;
}

namespace {

// `lead` and the words of `text` (its own line breaks as spaces), filled
// into lines of at most LINE_WIDTH columns, each line after the first
// indented by `indent` columns.
std::string filled(const std::string& lead, const std::string& text, std::size_t indent) {
    std::string out = lead, word;
    std::size_t column = lead.size();
    bool line_begun = false; // a word is on the line: the next goes after a space
    // Runs one step past the end, so that the last word is put out like those before it.
    for (std::size_t k = 0; k <= text.size(); ++k) {
        if (k < text.size() && text[k] != ' ' && text[k] != '\n') {
            word += text[k];
            continue;
        }
        if (word.empty()) continue;
        // At column 75 a word of 4 letters just fits (75 + 1 + 4 = 80) and one of 5 goes to the
        // next line. The first word is never moved, so a word too long for any line still comes
        // out whole.
        if (line_begun && column + 1 + word.size() > LINE_WIDTH) {
            out += '\n' + std::string(indent, ' ');
            column = indent;
        } else if (line_begun) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        word.clear();
        line_begun = true;
    }
    return out + "\n";
}

} // namespace

std::string command_help(const CommandForm& form) {
    std::string text = form.usage;
    const std::string lines = option_lines(form);
    // -h, --help is the last line; the note, when due, comes before it.
    text += lines;
    return text + "\n" + filled("Exit status: ", form.status, 0);
}

// Builds one entry of the list of commands: first the synopsis in lines, then the summary beside
// or below it. Only listed options appear, so the many options described in a command's own usage
// do not crowd it.
std::string command_line(const CommandForm& form) {
    std::vector<std::string> parts{std::string("tonewright ") + form.name};
    if (*form.operands) parts.emplace_back(form.operands);
    for (const std::string& name : named(form)) {
        const OptionRow* r = row_of(name);
        if (r && r->listed)
            parts.push_back("[" + name + (r->value ? std::string(" ") + r->value : "") + "]");
    }
    std::string text, line = "  ";
    for (const std::string& p : parts) {
        // A new line starts only before a bracketed part, so required operands stay with the
        // command's name.
        if (line.size() > SYNOPSIS_BELOW && line.size() + 1 + p.size() > LINE_WIDTH &&
            p[0] == '[') {
            text += line + "\n";
            line = std::string(SYNOPSIS_BELOW, ' ') + p;
        } else {
            // The first part follows the two-space indent directly; each later one gets a space
            // before it.
            line += (line.size() > 2 ? " " : "") + p;
        }
    }
    const std::string summary = form.summary;
    // Beside needs a one-line synopsis of at most 31 columns, which leaves three spaces, and a
    // summary of at most 46. Capture's, "tonewright capture BANK.syx [--midi PORT]" with its
    // indent, takes 43, so its summary goes below.
    if (text.empty() && line.size() + 3 <= SUMMARY_BESIDE &&
        SUMMARY_BESIDE + summary.size() <= LINE_WIDTH)
        return line + std::string(SUMMARY_BESIDE - line.size(), ' ') + summary + "\n";
    // Below, word by word within the 80 columns.
    return text + line + "\n" + filled(std::string(SUMMARY_BELOW, ' '), summary, SUMMARY_BELOW);
}

// Returns -1 when the command should go on, otherwise the exit status: 0 after showing help, 2 for
// bad arguments or preferences. A version request is only marked in out and also returns -1.
int begin_command(const CommandForm& form, const std::vector<std::string>& args, CommandArgs& out) {
    std::string error;
    if (!parse_command_args(form, args, out, error)) {
        // Shown escaped: an argument may hold anything.
        std::fprintf(stderr, "%s\n", shown(error).c_str());
        return 2;
    }
    // Answered before the preferences are read, so a faulty preferences file cannot keep the help
    // from being shown.
    if (out.help) {
        std::fputs(command_help(form).c_str(), stdout);
        return 0;
    }
    Preferences prefs;
    if (!read_preferences(prefs, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    // A port in the preferences counts only when none of the three MIDI options was given. "sim"
    // is passed over, so a command uses the simulated synthesizer only when asked on its own
    // command line.
    if (takes_option(form, "--midi") && !out.midi_given && !prefs.midi.empty() &&
        prefs.midi != "sim") {
        out.midi_in = prefs.midi;
        out.midi_out.clear();
    }
    if (takes_option(form, "--library") && !out.no_library)
        out.library = PatchLibrary::chosen_path(out.library, prefs.library);
    // Checked when the preferences were read.
    if (takes_option(form, "--notes") && !out.notes_named && !prefs.audition.empty())
        voice::parse_phrase(prefs.audition, out.phrase, error);
    // 0 or less means the preferences name no channel. The file's name is kept with the channel as
    // a record of where it came from.
    if (takes_option(form, "--channel") && !out.channel_named && prefs.channel > 0) {
        out.channel = prefs.channel;
        out.channel_preferred = prefs.file;
    }
    return -1;
}

int run_form(const CommandForm& form, const std::vector<std::string>& args) {
    CommandArgs a;
    // Anything but -1 is already the exit status, and the command is not run.
    if (int status = begin_command(form, args, a); status >= 0) return status;
    return form.run(a);
}

// Goes to standard error, which keeps these lines apart from what a command writes to standard
// output.
void command_tell(const CommandForm& form, const std::string& line) {
    std::fprintf(stderr, "tonewright %s: %s\n", form.name, line.c_str());
}

// For faults a command finds in its arguments after parsing. The message has the same form as the
// parser's, and the 2 can be returned directly as the exit status.
int command_usage_error(const CommandForm& form, const std::string& what) {
    std::fprintf(stderr, "%s\n", command_error(form, what).c_str());
    return 2;
}

} // namespace tw
