#include "app/tonewright/options.h"

#include "commands/commands.h"
#include "voice/notes.h"

#include <cstddef>

namespace tw {

namespace {

constexpr int max_scale = 8;

std::string fail(const std::string& what) {
    return "tonewright: " + what + " (see --help)";
}

bool parse_scale(const std::string& v, int& out) {
    if (v.empty() || v.size() > 3) return false;
    int n = 0;
    for (char ch : v) {
        if (ch < '0' || ch > '9') return false;
        n = n * 10 + (ch - '0');
    }
    if (n < 1 || n > max_scale) return false;
    out = n;
    return true;
}

struct Parser {
    const std::vector<std::string>& args;
    std::size_t next = 0;
    HostOptions o;
    bool midi_pair = false, midi_in = false, midi_out = false;
    bool library_given = false; // --library on the command line (not a default)

    // The value of a valued option: after '=' or the next argument.
    bool value(const std::string& name, bool has_inline, const std::string& inline_value,
               std::string& out, std::string& error) {
        if (has_inline) {
            out = inline_value;
        } else if (next < args.size() && args[next].rfind("--", 0) != 0) {
            out = args[next++];
        } else {
            error = fail("option '" + name + "' needs a value");
            return false;
        }
        if (out.empty()) {
            error = fail("option '" + name + "' needs a value");
            return false;
        }
        return true;
    }

    bool no_value(const std::string& name, bool has_inline, std::string& error) {
        if (!has_inline) return true;
        error = fail("option '" + name + "' takes no value");
        return false;
    }

    bool one(const std::string& arg, std::string& error);

    std::string combination() const {
        if (midi_pair && (midi_in || midi_out))
            return fail("--midi cannot be combined with --midi-in or --midi-out");
        if (o.no_library && library_given) return fail("--library cannot be combined with --no-library");
        if (midi_in != midi_out)
            return fail(midi_in ? "--midi-in needs --midi-out as well"
                                : "--midi-out needs --midi-in as well");
        return {};
    }
};

// One option: its name, whether a value follows it, and what it sets.
struct HostOption {
    const char* name;
    bool valued;
    // The value (empty for a flag) into the options; false with the line in `error`.
    bool (*take)(Parser& p, const std::string& v, std::string& error);
};

constexpr HostOption host_options[] = {
    {"--midi", true,
     [](Parser& p, const std::string& v, std::string&) {
         p.o.midi_in = v;
         p.o.midi_out.clear();
         p.midi_pair = true;
         return true;
     }},
    {"--midi-in", true,
     [](Parser& p, const std::string& v, std::string&) {
         p.o.midi_in = v;
         p.midi_in = true;
         return true;
     }},
    {"--midi-out", true,
     [](Parser& p, const std::string& v, std::string&) {
         p.o.midi_out = v;
         p.midi_out = true;
         return true;
     }},
    {"--printer", true,
     [](Parser& p, const std::string& v, std::string&) {
         p.o.printer = v;
         return true;
     }},
    {"--bank", true,
     [](Parser& p, const std::string& v, std::string&) {
         p.o.bank = v;
         return true;
     }},
    {"--library", true,
     [](Parser& p, const std::string& v, std::string&) {
         p.o.library = v;
         p.library_given = true;
         p.o.library_given = true;
         return true;
     }},
    {"--no-library", false,
     [](Parser& p, const std::string&, std::string&) { return p.o.no_library = true; }},
    {"--audition", true,
     [](Parser& p, const std::string& v, std::string& error) {
         voice::Phrase phrase;
         std::string why;
         if (!voice::parse_phrase(v, phrase, why)) {
             error = fail(why);
             return false;
         }
         p.o.audition = v;
         return true;
     }},
    {"--scale", true,
     [](Parser& p, const std::string& v, std::string& error) {
         if (parse_scale(v, p.o.scale)) return true;
         error = fail("bad value '" + v + "' for --scale: a whole number from 1 to " +
                      std::to_string(max_scale));
         return false;
     }},
    {"--fullscreen", false,
     [](Parser& p, const std::string&, std::string&) { return p.o.fullscreen = true; }},
    {"--exact-aspect", false,
     [](Parser& p, const std::string&, std::string&) { return p.o.exact_aspect = true; }},
    {"--list-ports", false,
     [](Parser& p, const std::string&, std::string&) { return p.o.list_ports = true; }},
    {"--help", false, [](Parser& p, const std::string&, std::string&) { return p.o.help = true; }},
    {"--version", false,
     [](Parser& p, const std::string&, std::string&) { return p.o.version = true; }},
};

bool Parser::one(const std::string& arg, std::string& error) {
    // The short forms of the two options every program answers.
    if (arg == "-h") return o.help = true;
    if (arg == "-V") return o.version = true;
    if (arg.rfind("--", 0) != 0 || arg.size() == 2) {
        error = fail(arg.rfind("-", 0) == 0 ? "unknown option '" + arg + "'"
                                            : "unexpected argument '" + arg + "'");
        return false;
    }
    std::size_t eq = arg.find('=');
    std::string name = arg.substr(0, eq);
    bool has_inline = eq != std::string::npos;
    std::string inline_value = has_inline ? arg.substr(eq + 1) : std::string();
    for (const HostOption& h : host_options) {
        if (name != h.name) continue;
        std::string v;
        if (h.valued ? !value(name, has_inline, inline_value, v, error)
                     : !no_value(name, has_inline, error))
            return false;
        return h.take(*this, v, error);
    }
    error = fail("unknown option '" + name + "'");
    return false;
}

} // namespace

std::vector<std::string> option_names() {
    std::vector<std::string> names;
    for (const HostOption& h : host_options)
        names.push_back(h.name);
    return names;
}

OptionsResult parse_options(const std::vector<std::string>& args) {
    return parse_options(args, HostOptions{});
}

OptionsResult parse_options(const std::vector<std::string>& args, const HostOptions& defaults) {
    Parser p{args, 0, defaults};
    OptionsResult r;
    while (p.next < args.size()) {
        const std::string& arg = args[p.next++];
        if (!p.one(arg, r.error)) return r;
    }
    r.error = p.combination();
    r.options = p.o;
    return r;
}

std::string usage_text() {
    return "Usage: tonewright [--midi PORT | --midi-in PORT --midi-out PORT] [--list-ports]\n"
           "                  [--printer DEST] [--bank BANK.syx] [--library FILE | --no-library]\n"
           "                  [--audition NOTES] [--scale N] [--fullscreen] [--exact-aspect]\n"
           "                  [--help] [--version]\n"
           "       tonewright " +
           command_names(false) +
           " ... (see below)\n"
           "       tonewright " +
           command_names(true) +
           " ... (see below)\n"
           "\n"
           "A patch editor and librarian for the Roland Juno-106.\n"
           "\n"
           "  --midi PORT        the MIDI port to receive from and send to (default: auto)\n"
           "  --midi-in PORT     the port to receive from, with --midi-out\n"
           "  --midi-out PORT    the port to send to, with --midi-in\n"
           "  --list-ports       list the MIDI ports and exit\n"
           "  --printer DEST     where F7 prints (default: auto)\n"
           "  --bank BANK.syx    store every patch dump received in its slot of BANK.syx,\n"
           "                     as capture does\n"
           "  --library FILE     the patch library every patch received goes into\n"
           "                     (default: $TONEWRIGHT_LIBRARY, else\n"
           "                     $XDG_DATA_HOME/tonewright/library.sqlite)\n"
           "  --no-library       keep no received patch in the library\n"
           "                     (the simulated synthesizer's are kept only when\n"
           "                     --library is given)\n"
           "  --audition NOTES   the notes Shift+F6 plays after sending the patch, then\n"
           "                     /MS to hold them (default: \"C3 E3 G3/1000\"; C4 is\n"
           "                     middle C)\n"
           "  --scale N          a window of N times 640 x 480, N from 1 to 8\n"
           "                     (default: the picture at whole-number factors that\n"
           "                     fits the screen, the nearest to 4:3)\n"
           "  --fullscreen       fill the whole screen\n"
           "  --exact-aspect     an exact 4:3 picture at any size, smoothly scaled\n"
           "  -h, --help         show this text and exit\n"
           "  -V, --version      show the version and exit\n"
           "\n"
           "PORT: auto (the first connected MIDI interface, else sim), sim (the built-in\n"
           "      simulated synthesizer), virtual (a port pair named TONEWRIGHT for other\n"
           "      programs), raw:PATH (a raw MIDI device, serial port, FIFO or\n"
           "      pseudo-terminal), or a name or number as --list-ports prints it.\n"
           "DEST: auto (the CUPS default printer, else none), cups:QUEUE, file:PATH\n"
           "      (appends), device:PATH (such as /dev/usb/lp0), none.\n"
           "\n"
           "The Juno-106 sends and takes patches only with the MIDI FUNCTION switch on its\n"
           "back panel at III. Patch files (NAME.jno) are saved, loaded and listed in the\n"
           "current directory. Defaults for --midi, --printer, --scale, --exact-aspect,\n"
           "--library, --audition and the commands' --channel can be set in\n"
           "$XDG_CONFIG_HOME/tonewright/tonewright.conf (key = value; see man tonewright).\n"
           "\n"
           "Keys: F1 quit, F2 list files, F3/F4 channel down/up, F5 receive mode on/off,\n"
           "      F6 send patch, F7 print, F8 random patch, F9 load, F10 save.\n"
           "      Editing: Up/Down choose a parameter, Left/Right change it by 1,\n"
           "      PgDn/PgUp by 8, Home/End to its lowest/highest (each change is sent\n"
           "      at once); F11 compare with the patch as received, F12 undo,\n"
           "      Shift+F12 redo.\n"
           "      Shift+F2 the patch library: type words to find, Up/Down/PgUp/PgDn/Home\n"
           "      move, Enter shows and sends the patch, F10 names it, Ins marks it a\n"
           "      favourite, F2 tags it, F3 notes it, F4 puts it into a slot of a library\n"
           "      bank, F5 lists the patches like it (F5 again: all), Del deletes it\n"
           "      (asking first), ESC back.\n"
           "      Shift+F6 (patch screen and library screen) sends the patch and plays\n"
           "      the --audition notes on the send channel; any key ends them.\n"
           "      PrtSc saves the screen as tonewright-YYYYMMDD-HHMMSS.png.\n"
           "      Closing the window, Ctrl+C or SIGTERM end the program as F1 does.\n"
           "\n"
           "Commands, for the whole bank of 128 patches (each with --help):\n" +
           commands_usage() +
           "  capture, restore and send use a connected interface or the port named; with\n"
           "  none they stop (status 2) and never take the simulated synthesizer unless\n"
           "  --midi sim says so.\n"
           "  restore, send and show also take lib:NAME (a library bank) and lib:ID\n"
           "  (a library patch) for a file; capture keeps its dumps in the library too\n"
           "  unless --no-library is given.\n"
           "\n"
           "The patch library (each with --help and --library FILE):\n"
           "  tonewright import PATH...      files and folders into the library\n"
           "  tonewright find [WORDS...] [--tag T] [--where EXPR] [--favourites]\n"
           "                  [--like PATCH [--within N]] [--limit N] [--offset N] [--json]\n"
           "                     patches by words, tags, parameters (\"VCF Cutoff>80\")\n"
           "                     or likeness\n"
           "  tonewright name PATCH NAME     tonewright tag PATCH TAG... [--remove]\n"
           "  tonewright favourite PATCH [--remove]\n"
           "  tonewright note PATCH TEXT     the patch's note (\"\" takes it away)\n"
           "  tonewright delete PATCH... [--from-banks]\n"
           "                     patches out of the library, with their places\n"
           "  tonewright diff PATCH PATCH    two listings side by side\n"
           "  tonewright bank list|show NAME|new NAME|put NAME SLOT PATCH|move NAME A B|\n"
           "                  swap NAME A B|clear NAME SLOT|export NAME FILE.syx\n"
           "  PATCH: a library id, a .jno file or FILE:A11.\n";
}

} // namespace tw
