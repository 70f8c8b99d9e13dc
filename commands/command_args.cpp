#include "commands/command_args.h"

#include "bank/slot.h"
#include "host/preferences.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tw {

namespace {

constexpr int MAX_SECONDS = 300;
constexpr int MIN_RATE = 8000, MAX_RATE = 192000;

bool whole_number(const std::string& s, int lo, int hi, int& out) {
    if (s.empty() || s.size() > 2) return false;
    int n = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return false;
        n = n * 10 + (ch - '0');
    }
    if (n < lo || n > hi) return false;
    out = n;
    return true;
}

// A length of sound: 0.01 s to MAX_SECONDS, digits with at most one point.
bool decimal_seconds(const std::string& s, double& out) {
    if (s.empty() || s.size() > 12 || s.find_first_not_of("0123456789.") != std::string::npos ||
        std::count(s.begin(), s.end(), '.') > 1 || s == ".")
        return false;
    const double v = std::strtod(s.c_str(), nullptr);
    if (v < 0.01 || v > MAX_SECONDS) return false;
    out = v;
    return true;
}

bool whole_rate(const std::string& s, int& out) {
    if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    const int v = std::atoi(s.c_str());
    if (v < MIN_RATE || v > MAX_RATE) return false;
    out = v;
    return true;
}

} // namespace

std::vector<std::string> command_options(const CommandForm& form) {
    std::vector<std::string> o;
    if (form.patch) o.push_back("--patch");
    if (form.from) o.push_back("--from");
    if (form.midi) o.insert(o.end(), {"--midi", "--midi-in", "--midi-out"});
    if (form.channel) o.push_back("--channel");
    if (form.library) o.push_back("--library");
    if (form.no_library) o.push_back("--no-library");
    if (form.notes) o.push_back("--notes");
    if (form.sound_file) o.insert(o.end(), {"--seconds", "--rate"});
    o.push_back("--help");
    return o;
}

std::string command_error(const CommandForm& form, const std::string& what) {
    return std::string("tonewright ") + form.name + ": " + what + " (see tonewright " + form.name +
           " --help)";
}

bool parse_command_args(const CommandForm& form, const std::vector<std::string>& args,
                        CommandArgs& out, std::string& error) {
    bool pair = false, in = false, outp = false;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        if (a == "-h") {
            out.help = true;
            continue;
        }
        if (a.rfind("--", 0) != 0 || a.size() == 2) {
            if (a.size() > 1 && a[0] == '-') {
                error = command_error(form, "unknown option '" + a + "'");
                return false;
            }
            out.files.push_back(a);
            continue;
        }
        const std::size_t eq = a.find('=');
        const std::string name = a.substr(0, eq);
        if (name == "--help") {
            out.help = true;
            continue;
        }
        if (form.no_library && name == "--no-library") {
            if (eq != std::string::npos) {
                error = command_error(form, "option '--no-library' takes no value");
                return false;
            }
            out.no_library = true;
            continue;
        }
        const std::vector<std::string> valued = command_options(form); // and --help, taken above
        if (std::find(valued.begin(), valued.end(), name) == valued.end()) {
            error = command_error(form, "unknown option '" + name + "'");
            return false;
        }
        std::string v;
        if (eq != std::string::npos)
            v = a.substr(eq + 1);
        else if (k + 1 < args.size() && args[k + 1].rfind("--", 0) != 0)
            v = args[++k];
        if (v.empty()) {
            error = command_error(form, "option '" + name + "' needs a value");
            return false;
        }
        if (name == "--library") {
            out.library = v;
        } else if (name == "--notes") {
            std::string why;
            if (!voice::parse_phrase(v, out.phrase, why)) {
                error = command_error(form, "bad value for --notes: " + why);
                return false;
            }
            out.notes_named = true;
        } else if (name == "--seconds") {
            if (!decimal_seconds(v, out.seconds)) {
                error = command_error(form, "bad value '" + v + "' for --seconds: 0.01 to " +
                                                std::to_string(MAX_SECONDS) + " seconds");
                return false;
            }
        } else if (name == "--rate") {
            if (!whole_rate(v, out.rate)) {
                error = command_error(form, "bad value '" + v + "' for --rate: " +
                                                std::to_string(MIN_RATE) + " to " + std::to_string(MAX_RATE) +
                                                " Hz");
                return false;
            }
        } else if (name == "--midi") {
            out.midi_in = v, out.midi_out.clear(), pair = true;
        } else if (name == "--midi-in") {
            out.midi_in = v, in = true;
        } else if (name == "--midi-out") {
            out.midi_out = v, outp = true;
        } else if (name == "--channel") {
            if (!whole_number(v, 1, 16, out.channel)) {
                error = command_error(form, "bad value '" + v + "' for --channel: 1 to 16");
                return false;
            }
            out.channel_named = true;
        } else if (!slot_of(v, name == "--patch" ? out.patch : out.from)) {
            error = command_error(form, "bad value '" + v + "' for " + name + ": A11 to B88");
            return false;
        }
    }
    out.midi_given = pair || in || outp;
    if (out.help) return true;
    if (pair && (in || outp)) {
        error = command_error(form, "--midi cannot be combined with --midi-in or --midi-out");
        return false;
    }
    if (out.no_library && !out.library.empty()) {
        error = command_error(form, "--library cannot be combined with --no-library");
        return false;
    }
    if (in != outp) {
        error = command_error(form, in ? "--midi-in needs --midi-out as well"
                                       : "--midi-out needs --midi-in as well");
        return false;
    }
    if (out.files.size() != form.files) {
        error = command_error(form, out.files.size() < form.files
                                        ? "missing argument"
                                        : "unexpected argument '" + out.files[form.files] + "'");
        return false;
    }
    return true;
}

int begin_command(const CommandForm& form, const std::vector<std::string>& args, CommandArgs& out) {
    std::string error;
    if (!parse_command_args(form, args, out, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    if (out.help) {
        std::fputs(form.usage, stdout);
        if (form.midi)
            std::fputs("  --midi PORT        the port of the synthesizer (default: auto, the first\n"
                       "                     interface connected; with none the command stops, as\n"
                       "                     it never takes the simulated synthesizer unless\n"
                       "                     --midi sim says so); PORT as the editor takes it (see\n"
                       "                     tonewright --help)\n"
                       "  --midi-in PORT     the port to receive from, with --midi-out\n"
                       "  --midi-out PORT    the port to send to, with --midi-in\n",
                       stdout);
        if (form.channel)
            std::printf("  --channel N        the send channel, 1 to 16 (default: %s)\n",
                        form.channel_default);
        if (form.midi || form.channel)
            std::fputs("  (the defaults of these options can be set in the preferences file,\n"
                       "  $XDG_CONFIG_HOME/tonewright/tonewright.conf: see man tonewright)\n",
                       stdout);
        if (form.library)
            std::fputs("  --library FILE     the patch library (default: $TONEWRIGHT_LIBRARY, else\n"
                       "                     $XDG_DATA_HOME/tonewright/library.sqlite)\n",
                       stdout);
        if (form.no_library) std::fputs("  --no-library       keep nothing in the patch library\n", stdout);
        if (form.notes)
            std::printf("  --notes NOTES      the notes, played together and held (default:\n"
                        "                     \"%s\"): note names with their octave, C4 =\n"
                        "                     middle C (MIDI note 60); /MS at the end holds them MS\n"
                        "                     milliseconds, as in \"C2 C3 G3 E4/1500\"\n",
                        voice::DEFAULT_PHRASE);
        if (form.sound_file)
            std::fputs("  --seconds S        the file's length (default: until the sound has died\n"
                       "                     away after the notes are let go, at most 30 s more)\n"
                       "  --rate HZ          the sample rate, 8000 to 192000 (default: 48000)\n",
                       stdout);
        std::printf("  -h, --help         show this text and exit\n\nExit status: %s\n",
                    form.status);
        return 0;
    }
    Preferences prefs;
    if (!read_preferences(prefs, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    if (form.midi && !out.midi_given && !prefs.midi.empty() && prefs.midi != "sim") {
        out.midi_in = prefs.midi;
        out.midi_out.clear();
    }
    const char* env_library = std::getenv("TONEWRIGHT_LIBRARY");
    if (form.library && out.library.empty() && !out.no_library && !prefs.library.empty() &&
        !(env_library && *env_library))
        out.library = prefs.library;
    // Checked when the preferences were read.
    if (form.notes && !out.notes_named && !prefs.audition.empty())
        voice::parse_phrase(prefs.audition, out.phrase, error);
    if (form.channel && !out.channel_named && prefs.channel > 0) {
        out.channel = prefs.channel;
        out.channel_preferred = prefs.file;
    }
    return -1;
}

void command_tell(const CommandForm& form, const std::string& line) {
    std::fprintf(stderr, "tonewright %s: %s\n", form.name, line.c_str());
}

} // namespace tw
