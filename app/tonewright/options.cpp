/*
 * Turns the editor's command line into HostOptions and builds the text that --help prints. The
 * EDITOR form drives both: parse_command_args checks the arguments against it, and usage_text
 * takes its synopsis and option lines from it. parse_options lays what was given over a set of
 * defaults, which main fills from the preferences, and hands a bad command line back as text in
 * the result's error. The caller must look at error before it uses the options; nothing here
 * prints or exits.
 */
#include "app/tonewright/options.h"

#include "commands/commands.h"

namespace tw {

namespace {

// The editor's form: the command line without a command.
const CommandForm EDITOR = {
    .usage = "Usage: tonewright [--midi PORT | --midi-in PORT --midi-out PORT] [--list-ports]\n"
             "                  [--printer DEST] [--bank BANK.syx]\n"
             "                  [--library FILE | --no-library]\n"
             "                  [--audition NOTES] [--audio OUT] [--keyboard PORT]\n"
             "                  [--scale N] [--fullscreen] [--exact-aspect] [--vary-amount A]\n"
             "                  [--help] [--version]\n",
    .options =
        "--midi --list-ports --printer --bank --library --no-library --audition --audio --keyboard "
        "--scale --fullscreen --exact-aspect --vary-amount --version",
};

} // namespace

// Read from the same EDITOR form as the parser and the help, so the names cannot drift from what
// is accepted. A new option also needs its own line in parse_options to reach HostOptions.
std::vector<std::string> option_names() {
    return command_options(EDITOR);
}

OptionsResult parse_options(const std::vector<std::string>& args) {
    return parse_options(args, HostOptions{});
}

// An option not given keeps its value from `defaults`, so the command line wins over the
// preferences, and those over HostOptions' own initial values.
OptionsResult parse_options(const std::vector<std::string>& args, const HostOptions& defaults) {
    OptionsResult r;
    CommandArgs a;
    // On failure the options are still HostOptions' own values: `defaults` is copied in only after
    // the arguments have parsed.
    if (!parse_command_args(EDITOR, args, a, r.error)) return r;
    HostOptions& o = r.options;
    o = defaults;
    // Input and output are replaced together, so a port from the preferences is never paired with
    // one from the command line.
    if (a.midi_given) o.midi_in = a.midi_in, o.midi_out = a.midi_out;
    if (a.has("--printer")) o.printer = a.last("--printer");
    if (a.has("--bank")) o.bank = a.last("--bank");
    // library_given records that the command line named the library, which a path from the
    // preferences does not do; run_on needs it before it records the simulated synthesizer's
    // patches.
    if (a.library_named) o.library = a.library, o.library_given = true;
    o.no_library = o.no_library || a.no_library;
    if (a.has("--audition")) o.audition = a.last("--audition");
    if (a.has("--audio")) o.audio = a.last("--audio");
    if (a.has("--keyboard")) o.keyboard = a.last("--keyboard");
    // Zero stands for not given: with 3 in the defaults, no --scale leaves 3 and --scale 2 makes
    // it 2.
    if (a.scale) o.scale = a.scale;
    // The switches are joined with "or": the command line can turn one on, but cannot turn off one
    // the defaults have set.
    o.fullscreen = o.fullscreen || a.has("--fullscreen");
    o.exact_aspect = o.exact_aspect || a.has("--exact-aspect");
    if (a.has("--vary-amount")) o.vary_amount = a.last("--vary-amount");
    o.list_ports = o.list_ports || a.has("--list-ports");
    o.help = o.help || a.help;
    o.version = o.version || a.version;
    return r;
}

namespace {

// "       tonewright a|b|c ... (see below)", the names wrapped at a "|" to
// stay within 80 columns, the lines after the first under the first name.
std::string commands_line(const std::string& names) {
    // The lead is 18 columns wide, which leaves 62 for names on each line. `out` gathers the whole
    // text, `line` only the current line, for measuring.
    const std::string lead = "       tonewright ", under(lead.size(), ' ');
    std::string out = lead, line = lead;
    std::size_t from = 0;
    while (from < names.size()) {
        std::size_t bar = names.find('|', from);
        // Each name keeps the "|" after it, so a wrapped line ends in the bar: "a|b|c" gives "a|",
        // "b|" and "c". For the last name, npos as the count takes the rest.
        const std::string word =
            names.substr(from, bar == std::string::npos ? bar : bar - from + 1);
        from = bar == std::string::npos ? names.size() : bar + 1;
        // The second test keeps a name longer than 62 columns from leaving an empty line before
        // it; it goes on a line of its own and runs past 80.
        if (line.size() + word.size() > 80 && line.size() > lead.size()) {
            out += "\n" + under;
            line = under;
        }
        out += word;
        line += word;
    }
    // The tail is 16 columns, so it stays on a last line of up to 64. On a new line it drops its
    // leading space, to start right under the first name.
    const std::string tail = " ... (see below)";
    return out + (line.size() + tail.size() > 80 ? "\n" + under + tail.substr(1) : tail) + "\n";
}

} // namespace

// commands_line is called once for each of the two name lists, so each starts on a fresh line with
// its own lead.
std::string usage_text() {
    return std::string(EDITOR.usage) + commands_line(command_names(false)) +
           commands_line(command_names(true)) +
           "\n"
           "A patch editor and librarian for the Roland Juno-106.\n"
           "\n" +
           option_lines(EDITOR) +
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
           "--library, --audition, --vary-amount and the commands' --channel can be set in\n"
           "$XDG_CONFIG_HOME/tonewright/tonewright.conf (key = value; see man tonewright).\n"
           "\n"
           "Keys: F1 quit, F2 list files, F3/F4 channel down/up, F5 receive mode on/off,\n"
           "      F6 send patch, F7 print, F8 random patch, F9 load, F10 save.\n"
           "      Editing: Up/Down choose a parameter, Left/Right change it by 1,\n"
           "      PgDn/PgUp by 8, Home/End to its lowest/highest (each change is sent\n"
           "      at once); F11 compare with the patch as received, F12 undo,\n"
           "      Shift+F12 redo.\n"
           "      Making new sounds: Shift+F8 a variation of the patch (again: walks on),\n"
           "      Ctrl+F8 how far (small/medium/large), Shift+F9/Shift+F10 a sixteenth\n"
           "      back/on toward the second patch (the library screen's Shift+F9, else\n"
           "      the patch as received); each is sent at once, F12 undoes it.\n"
           "      Shift+F2 the patch library: type words to find, Up/Down/PgUp/PgDn/Home\n"
           "      move, Enter shows and sends the patch, F10 names it, Ins marks it a\n"
           "      favourite, F2 tags it, F3 notes it, F4 puts it into a slot of a library\n"
           "      bank, F5 lists the patches like it (F5 again: all), Del deletes it\n"
           "      (asking first), Shift+F9 takes it as the second patch, ESC back.\n"
           "      Shift+F6 (patch screen and library screen) sends the patch and plays\n"
           "      the --audition notes on the send channel; any key ends them.\n"
           "      PrtSc saves the screen as tonewright-YYYYMMDD-HHMMSS.png.\n"
           "      Closing the window, Ctrl+C or SIGTERM end the program as F1 does.\n"
           "\n"
           "Commands, for the whole bank of 128 patches (each with --help):\n" +
           commands_usage(Section::bank) +
           "  capture, restore and send use a connected interface or the port named; with\n"
           "  none they stop (status 2) and never take the simulated synthesizer unless\n"
           "  --midi sim says so.\n"
           "  restore, send and show also take lib:NAME (a library bank) and lib:ID\n"
           "  (a library patch) for a file; capture keeps its dumps in the library too\n"
           "  unless --no-library is given.\n"
           "\n"
           "The patch library (each with --help and --library FILE):\n" +
           commands_usage(Section::library) + "  PATCH: a library id, a .jno file or FILE:A11.\n";
}

} // namespace tw
