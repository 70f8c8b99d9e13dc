// The host's command line.
#include "app/tonewright/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

// Checks command line parsing by comparing strings: each row pairs an argument list with one line
// of text, and a table-driven test runs parse_options on it. For accepted rows the resulting
// HostOptions are flattened by described() and compared whole, so an option that disturbs another
// field fails the row too. For refused rows the error text itself is compared, wording included. A
// second test passes its own starting values as a second argument and checks which of them
// survive. A new field in HostOptions goes unnoticed here until described() prints it.
struct OptionsCase {
    // One element per argument as the shell would hand it over, without the program name. A value
    // with a space stays a single element, as in "C2 G2/300", and an empty list stands for a start
    // with no arguments.
    std::vector<std::string> args;
    // What it parses to, as described() gives it, or the whole error line.
    std::string result;
};

// Command lines that parse, and what to.
const OptionsCase parsed_cases[] = {
    {{}, "in=auto out= printer=auto scale=0"},
    {{"--midi", "sim"}, "in=sim out= printer=auto scale=0"},
    {{"--midi=raw:/dev/snd/midiC1D0"}, "in=raw:/dev/snd/midiC1D0 out= printer=auto scale=0"},
    {{"--midi", "2"}, "in=2 out= printer=auto scale=0"},
    // Only the first '=' separates the value.
    {{"--midi=a=b"}, "in=a=b out= printer=auto scale=0"},
    {{"--midi-in", "1", "--midi-out=3"}, "in=1 out=3 printer=auto scale=0"},
    {{"--midi-out", "3", "--midi-in", "1"}, "in=1 out=3 printer=auto scale=0"},
    // The last one counts.
    {{"--midi", "sim", "--midi", "virtual"}, "in=virtual out= printer=auto scale=0"},
    {{"--printer", "file:/tmp/listing.txt"}, "in=auto out= printer=file:/tmp/listing.txt scale=0"},
    {{"--printer=none", "--scale", "3", "--fullscreen"},
     "in=auto out= printer=none scale=3 fullscreen"},
    {{"--scale=1"}, "in=auto out= printer=auto scale=1"},
    {{"--exact-aspect", "--scale", "2"}, "in=auto out= printer=auto scale=2 exact-aspect"},
    {{"--scale=8"}, "in=auto out= printer=auto scale=8"},
    {{"--scale=08"}, "in=auto out= printer=auto scale=8"},
    {{"--list-ports"}, "in=auto out= printer=auto scale=0 list-ports"},
    {{"--help"}, "in=auto out= printer=auto scale=0 help"},
    {{"--version"}, "in=auto out= printer=auto scale=0 version"},
    {{"--library", "/tmp/it's; 50%.sqlite"},
     "in=auto out= printer=auto scale=0 library=/tmp/it's; 50%.sqlite"},
    {{"--no-library"}, "in=auto out= printer=auto scale=0 no-library"},
    {{"--audition", "C2 G2/300"}, "in=auto out= printer=auto scale=0 audition=C2 G2/300"},
    {{"--midi", "sim", "--audio", "none", "--keyboard", "raw:/dev/snd/midiC1D0"},
     "in=sim out= printer=auto scale=0 audio=none keyboard=raw:/dev/snd/midiC1D0"},
    {{"--audio=jack"}, "in=auto out= printer=auto scale=0 audio=jack"},
    // The short forms of those two.
    {{"-h"}, "in=auto out= printer=auto scale=0 help"},
    {{"-V"}, "in=auto out= printer=auto scale=0 version"},
    {{"--midi", "sim", "-V"}, "in=sim out= printer=auto scale=0 version"},
};

// Command lines refused, and the line that says why.
const OptionsCase refused_cases[] = {
    // Values an option refuses, and options that go with no other.
    {{"--audition=C9 C10"},
     "tonewright: bad note 'C10' in notes 'C9 C10': a name such as C3, F#4 or Bb2 (C4 is "
     "middle C) (see --help)"},
    {{"--audio", "pulse"},
     "tonewright: bad value 'pulse' for --audio: auto, sdl, jack or none (see --help)"},
    {{"--library"}, "tonewright: option '--library' needs a value (see --help)"},
    {{"--no-library=1"}, "tonewright: option '--no-library' takes no value (see --help)"},
    {{"--no-library", "--library=x"},
     "tonewright: --library cannot be combined with --no-library (see --help)"},
    // No short options but those two.
    {{"-v"}, "tonewright: unknown option '-v' (see --help)"},
    {{"-hV"}, "tonewright: unknown option '-hV' (see --help)"},
    // Unknown options and stray arguments.
    {{"--foo"}, "tonewright: unknown option '--foo' (see --help)"},
    {{"--foo=1"}, "tonewright: unknown option '--foo' (see --help)"},
    {{"--"}, "tonewright: unknown option '--' (see --help)"},
    {{"--midi", "sim", "extra"}, "tonewright: unexpected argument 'extra' (see --help)"},
    {{"--Help"}, "tonewright: unknown option '--Help' (see --help)"},
    // The first fault is the one named.
    {{"--bad", "--scale=0"}, "tonewright: unknown option '--bad' (see --help)"},
    // Missing values.
    {{"--midi"}, "tonewright: option '--midi' needs a value (see --help)"},
    {{"--midi="}, "tonewright: option '--midi' needs a value (see --help)"},
    {{"--printer", "--fullscreen"}, "tonewright: option '--printer' needs a value (see --help)"},
    {{"--scale"}, "tonewright: option '--scale' needs a value (see --help)"},
    // Bad values.
    {{"--scale", "0"},
     "tonewright: bad value '0' for --scale: a whole number from 1 to 8 (see --help)"},
    {{"--scale=9"},
     "tonewright: bad value '9' for --scale: a whole number from 1 to 8 (see --help)"},
    {{"--scale=2x"},
     "tonewright: bad value '2x' for --scale: a whole number from 1 to 8 (see --help)"},
    {{"--scale=-1"},
     "tonewright: bad value '-1' for --scale: a whole number from 1 to 8 (see --help)"},
    {{"--scale=1.5"},
     "tonewright: bad value '1.5' for --scale: a whole number from 1 to 8 (see --help)"},
    {{"--scale=99999999999999999999"},
     "tonewright: bad value '99999999999999999999' for --scale: a whole number from 1 to 8 "
     "(see --help)"},
    {{"--fullscreen=yes"}, "tonewright: option '--fullscreen' takes no value (see --help)"},
    {{"--exact-aspect=1"}, "tonewright: option '--exact-aspect' takes no value (see --help)"},
    {{"--help=1"}, "tonewright: option '--help' takes no value (see --help)"},
    // Port combinations.
    {{"--midi", "sim", "--midi-in", "1", "--midi-out", "2"},
     "tonewright: --midi cannot be combined with --midi-in or --midi-out (see --help)"},
    {{"--midi-out", "2", "--midi", "sim"},
     "tonewright: --midi cannot be combined with --midi-in or --midi-out (see --help)"},
    {{"--midi-in", "1"}, "tonewright: --midi-in needs --midi-out as well (see --help)"},
    {{"--midi-out", "1"}, "tonewright: --midi-out needs --midi-in as well (see --help)"},
};

// The parsed options as one line, so a case names only what it expects.
std::string described(const HostOptions& o) {
    // These four are printed even at their defaults, so every expected line begins with them. With
    // --midi alone the out field stays empty and shows as "out= ", as in "in=sim out= printer=auto
    // scale=0".
    std::string s = "in=" + o.midi_in + " out=" + o.midi_out + " printer=" + o.printer +
                    " scale=" + std::to_string(o.scale);
    // From here on a field adds text only when it differs from its default, which keeps the older
    // rows valid when an option is added. The order is fixed here and not by the arguments:
    // --exact-aspect before --scale 2 still gives "scale=2 exact-aspect".
    if (o.fullscreen) s += " fullscreen";
    if (o.exact_aspect) s += " exact-aspect";
    if (o.list_ports) s += " list-ports";
    if (o.help) s += " help";
    if (o.version) s += " version";
    // Empty counts as not given, so a library set to an empty string would look the same as none.
    if (!o.library.empty()) s += " library=" + o.library;
    if (o.no_library) s += " no-library";
    if (!o.audition.empty()) s += " audition=" + o.audition;
    // The default here is the word "auto" and not an empty string, so an explicit --audio auto
    // would print nothing either.
    if (o.audio != "auto") s += " audio=" + o.audio;
    if (!o.keyboard.empty()) s += " keyboard=" + o.keyboard;
    return s;
}

// Builds the label that names the failing row. Arguments are joined by single spaces without
// quotes, so the label does not show where one argument ends; no comparison uses it.
std::string joined(const std::vector<std::string>& args) {
    std::string s;
    for (const auto& a : args)
        s += (s.empty() ? "" : " ") + a;
    return s;
}

TEST(HostOptions, ParsesOrNamesTheFault) {
    for (const OptionsCase& t : parsed_cases) {
        SCOPED_TRACE(joined(t.args));
        // Called without defaults, so the row with no arguments pins the built-in values: in=auto,
        // printer=auto, scale=0.
        OptionsResult r = parse_options(t.args);
        // Both checks are non-fatal: a row that is wrongly refused reports its error text as well
        // as the options, and the remaining rows still run.
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(described(r.options), t.result);
    }
    for (const OptionsCase& t : refused_cases) {
        SCOPED_TRACE(joined(t.args));
        // Only the error is compared; what the options hold after a refusal is left open.
        EXPECT_EQ(parse_options(t.args).error, t.result);
    }
}

// Defaults from the preferences file, under what the command line says.
TEST(HostOptions, DefaultsGiveWayToTheCommandLine) {
    // Fields not set below keep their built-in values, which is why the expected lines show an
    // empty out and no audio or keyboard.
    HostOptions defaults;
    // Only the input is set, as with --midi. The row giving --midi-in 1 and --midi-out 2 must
    // replace it without the conflict error that --midi on the same command line would cause.
    defaults.midi_in = "UM-ONE";
    defaults.printer = "cups:Brother";
    defaults.scale = 2;
    defaults.exact_aspect = true;
    // The --no-library row expects this path to remain beside the flag, although --library and
    // --no-library typed together are refused.
    defaults.library = "/home/me/juno.sqlite";
    const OptionsCase cases[] = {
        {{},
         "in=UM-ONE out= printer=cups:Brother scale=2 exact-aspect library=/home/me/juno.sqlite"},
        {{"--midi", "sim", "--printer", "none", "--scale", "3"},
         "in=sim out= printer=none scale=3 exact-aspect library=/home/me/juno.sqlite"},
        {{"--midi-in", "1", "--midi-out", "2"},
         "in=1 out=2 printer=cups:Brother scale=2 exact-aspect library=/home/me/juno.sqlite"},
        // Not kept in a library: the preferred one is no --library given.
        {{"--no-library"},
         "in=UM-ONE out= printer=cups:Brother scale=2 exact-aspect library=/home/me/juno.sqlite "
         "no-library"},
        {{"--library", "x.sqlite"},
         "in=UM-ONE out= printer=cups:Brother scale=2 exact-aspect library=x.sqlite"},
    };
    for (const OptionsCase& t : cases) {
        SCOPED_TRACE(joined(t.args));
        // The same defaults serve every row, so parsing must leave them unchanged: the second row
        // sets the printer to none, yet the third expects cups:Brother again.
        OptionsResult r = parse_options(t.args, defaults);
        // Puts the error in place of the options when there is one, so an unexpected refusal shows
        // its reason in the mismatch.
        EXPECT_EQ(r.error.empty() ? described(r.options) : r.error, t.result);
    }
}

} // namespace
} // namespace tw
