// The preferences file: what each line sets, what a bad line is told as, and
// how the commands take its defaults under their own command line.
#include "commands/command_args.h"
#include "host/preferences.h"
#include "tests/support/patch_files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tw {
namespace {

// Flattens the result of a read into one line, so that a table row can check every default at
// once, those left unset included. The first five fields are printed even when unset. The last
// three appear only when the file gave them, so the rows that are not about them stay short.
std::string described(const Preferences& p) {
    std::string s = "midi=" + p.midi + " printer=" + p.printer +
                    " channel=" + std::to_string(p.channel) + " scale=" + std::to_string(p.scale) +
                    " library=" + p.library;
    // The value alone cannot tell "no" from a key that was not given, so exact_aspect_set decides
    // whether it is printed: "exact-aspect = NO" gives " exact-aspect=no", an empty file gives
    // nothing.
    if (p.exact_aspect_set) s += p.exact_aspect ? " exact-aspect=yes" : " exact-aspect=no";
    if (!p.audition.empty()) s += " audition=" + p.audition;
    if (!p.vary_amount.empty()) s += " vary-amount=" + p.vary_amount;
    return s;
}

// One text handed to the parser and the single string expected back, whether it is accepted or
// refused.
struct PreferencesCase {
    const char* why;
    const char* text;
    const char* result; // described(), or the whole error line
};

const PreferencesCase preference_cases[] = {
    {"an empty file", "", "midi= printer= channel=0 scale=0 library="},
    {"every key",
     "midi = UM-ONE:UM-ONE MIDI 1 20:0\nprinter = cups:Brother\nchannel = 16\nscale = 2\n"
     "exact-aspect = yes\nlibrary = /home/u/juno.sqlite\n",
     "midi=UM-ONE:UM-ONE MIDI 1 20:0 printer=cups:Brother channel=16 scale=2 "
     "library=/home/u/juno.sqlite exact-aspect=yes"},
    {"comments, blank lines, spaces, tabs and CR LF",
     "# my set-up\r\n\r\n\t midi=raw:/dev/snd/midiC1D0 \t\r\n   # no printer\r\nprinter=none",
     "midi=raw:/dev/snd/midiC1D0 printer=none channel=0 scale=0 library="},
    {"the value keeps its own '=' and spaces", "library = a = b.sqlite",
     "midi= printer= channel=0 scale=0 library=a = b.sqlite"},
    {"the later line wins", "scale = 1\nscale = 3\n", "midi= printer= channel=0 scale=3 library="},
    {"exact-aspect off in any case", "exact-aspect = NO",
     "midi= printer= channel=0 scale=0 library= exact-aspect=no"},
    {"a line without '='", "midi = sim\nscale 2\n",
     "tonewright: /c/tw.conf:2: 'scale 2' is not 'key = value'"},
    {"a key not known", "\n\n# x\ncolour = red\n",
     "tonewright: /c/tw.conf:4: unknown key 'colour' (the keys: midi, printer, channel, scale, "
     "exact-aspect, library, audition, vary-amount)"},
    {"an option's name as the key", "--midi = sim",
     "tonewright: /c/tw.conf:1: unknown key '--midi' (the keys: midi, printer, channel, scale, "
     "exact-aspect, library, audition, vary-amount)"},
    {"an audition", "audition = C2 G2/300",
     "midi= printer= channel=0 scale=0 library= audition=C2 G2/300"},
    {"a bad audition", "audition = C3 X3",
     "tonewright: /c/tw.conf:1: bad note 'X3' in notes 'C3 X3': a name such as C3, F#4 or Bb2 "
     "(C4 is middle C)"},
    {"no value", "midi =", "tonewright: /c/tw.conf:1: no value for 'midi'"},
    {"a vary amount by name", "vary-amount = large",
     "midi= printer= channel=0 scale=0 library= vary-amount=large"},
    {"a vary amount by number", "vary-amount = 127",
     "midi= printer= channel=0 scale=0 library= vary-amount=127"},
    {"a vary amount of 0", "vary-amount = 0",
     "tonewright: /c/tw.conf:1: bad vary-amount '0': small, medium, large or 1 to 127"},
    {"a vary amount not known", "vary-amount = huge",
     "tonewright: /c/tw.conf:1: bad vary-amount 'huge': small, medium, large or 1 to 127"},
    {"no key", "= sim", "tonewright: /c/tw.conf:1: no key before '='"},
    {"channel 0", "channel = 0", "tonewright: /c/tw.conf:1: bad channel '0': 1 to 16"},
    {"channel 17", "channel = 17", "tonewright: /c/tw.conf:1: bad channel '17': 1 to 16"},
    {"a scale of 9", "scale = 9", "tonewright: /c/tw.conf:1: bad scale '9': 1 to 8"},
    {"a scale that is no number", "scale = two",
     "tonewright: /c/tw.conf:1: bad scale 'two': 1 to 8"},
    {"exact-aspect neither yes nor no", "exact-aspect = maybe",
     "tonewright: /c/tw.conf:1: bad exact-aspect 'maybe': yes or no"},
    {"a printer of no kind", "printer = lpt1",
     "tonewright: /c/tw.conf:1: 'lpt1' is no printer: auto, none, cups:QUEUE, file:PATH or "
     "device:PATH"},
    {"a printer kind without its name", "printer = cups:",
     "tonewright: /c/tw.conf:1: 'cups:' is no printer: auto, none, cups:QUEUE, file:PATH or "
     "device:PATH"},
};

// Each row runs through parse_preferences alone, with no file on disk; "/c/tw.conf" is just the
// name the errors must quote.
TEST(Preferences, EachLineSetsItsDefaultOrIsNamedWithItsLineNumber) {
    for (const PreferencesCase& c : preference_cases) {
        SCOPED_TRACE(c.why);
        Preferences p;
        // The empty file's row expects scale=0, so a parser that only wrote the keys it found
        // would show scale=5 there and fail.
        p.scale = 5; // nothing of an earlier read is kept
        std::string error;
        bool ok = parse_preferences(c.text, "/c/tw.conf", p, error);
        // After a refusal only the error is compared, so nothing is said of what p holds then. A
        // row that is refused when it should pass shows its error text in the failure.
        EXPECT_EQ(ok ? described(p) : error, c.result);
    }
}

// The environment of one test, put back when it ends.
class Environment {
  public:
    // The old value is copied into a string before setenv, because the pointer from getenv may not
    // outlive the change. nullopt keeps "was not set" apart from "was set but empty".
    void set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        ::setenv(name, value.c_str(), 1);
    }
    // Saves in the same way as set(), so the two can be mixed on one variable and still be undone
    // in order.
    void unset(const char* name) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        ::unsetenv(name);
    }
    // Undone from the last change back to the first, so that a variable changed several times ends
    // at its original value. With XDG_CONFIG_HOME set to the directory, then to "relative", then
    // unset, the steps back give "relative", the directory, and last the value from before the
    // test.
    ~Environment() {
        for (auto k = saved_.rbegin(); k != saved_.rend(); ++k) {
            if (k->second)
                ::setenv(k->first, k->second->c_str(), 1);
            else
                ::unsetenv(k->first);
        }
    }

  private:
    // One entry for each change, not for each variable. The name is kept as a bare pointer and
    // must outlive this object; the tests here pass string literals.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// Follows the lookup through its cases in turn: an absolute XDG_CONFIG_HOME, a relative one, and
// none at all. The last two both end at .config under HOME.
TEST(Preferences, TheFileIsFoundUnderXdgConfigHomeElseHome) {
    // Declared before the Environment, so the variables are put back before the directory object
    // they point to is destroyed.
    test::TempDir dir("tw-prefs");
    Environment env;
    env.set("XDG_CONFIG_HOME", dir.path());
    env.set("HOME", "/nonexistent-home");
    EXPECT_EQ(preferences_path(), dir.path() + "/tonewright/tonewright.conf");
    // Not there: no preferences, and no complaint.
    Preferences p;
    std::string error;
    // A missing file counts as success; the empty p.file is how a caller can tell that nothing was
    // read.
    EXPECT_TRUE(read_preferences(p, error)) << error;
    EXPECT_EQ(p.file, "");
    // mkdir makes one level only, and the temporary directory above it is already there.
    ASSERT_EQ(::mkdir((dir / "tonewright").c_str(), 0755), 0);
    test::write_text_file(dir / "tonewright/tonewright.conf", "scale = 3\n");
    EXPECT_TRUE(read_preferences(p, error)) << error;
    EXPECT_EQ(p.scale, 3);
    EXPECT_EQ(p.file, dir / "tonewright/tonewright.conf");
    // A relative XDG_CONFIG_HOME does not count.
    env.set("XDG_CONFIG_HOME", "relative");
    EXPECT_EQ(preferences_path(), "/nonexistent-home/.config/tonewright/tonewright.conf");
    env.unset("XDG_CONFIG_HOME");
    env.set("HOME", dir.path());
    EXPECT_EQ(preferences_path(), dir.path() + "/.config/tonewright/tonewright.conf");
}

// Opening a FIFO to read normally blocks until a writer comes, so a reader that opened it plainly
// would hang this test rather than fail it.
TEST(Preferences, AFileThatCannotBeReadIsRefusedWithoutWaiting) {
    test::TempDir dir("tw-prefs");
    Environment env;
    env.set("XDG_CONFIG_HOME", dir.path());
    ASSERT_EQ(::mkdir((dir / "tonewright").c_str(), 0755), 0);
    const std::string path = dir / "tonewright/tonewright.conf";
    // A local table, because the expected errors contain the temporary path, known only at run
    // time. The large text is one long comment line, harmless to the parser, so only the limit of
    // 65536 bytes can refuse its 100000.
    const struct {
        const char* why;
        bool fifo;
        std::string text;
        std::string said;
    } cases[] = {
        {"a FIFO with no writer", true, "",
         "tonewright: cannot read " + path + ": not a regular file"},
        {"a bad line", false, "midi = sim\nscale = 0\n",
         "tonewright: " + path + ":2: bad scale '0': 1 to 8"},
        {"far too large", false, std::string(100'000, '#'),
         "tonewright: " + path + ": more than 65536 bytes: not a preferences file"},
    };
    // The rows share one path, so whatever the row before left there is unlinked first. Otherwise
    // the text of the second row would go to the FIFO of the first, where a plain open for writing
    // waits for a reader. On the first pass there is nothing to unlink, and the result is ignored.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ::unlink(path.c_str());
        if (c.fifo)
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        else
            test::write_text_file(path, c.text);
        Preferences p;
        std::string error;
        EXPECT_FALSE(read_preferences(p, error));
        EXPECT_EQ(error, c.said);
    }
}

// The commands' --midi and --channel: the preferences under the command
// line, and `midi = sim` never for a command.
TEST(Preferences, CommandsTakeTheirDefaultsUnderTheirCommandLine) {
    // The options listed here are what lets the preferences in: this form names --midi and
    // --channel and takes both defaults.
    const CommandForm send_form{.name = "send",
                                .operands = "FILE",
                                .usage = "",
                                .status = "",
                                .options = "--midi --channel"};
    // Names no options, so the same preferences must leave its port at "auto" and its channel at
    // 1.
    const CommandForm split_form{
        .name = "split", .operands = "BANK.syx DIR", .usage = "", .status = ""};
    const struct {
        const char* why;
        const CommandForm* form;
        // Null means that no file is written at all, unlike an empty text.
        const char* prefs;
        std::vector<std::string> args;
        // A single --midi or a preferred port lands in midi_in and leaves midi_out empty; midi_out
        // is filled only by the row that gives the two ports separately.
        const char* midi_in;
        const char* midi_out;
        int channel;
        bool preferred; // the channel is the preferences'

    } cases[] = {
        {"no preferences", &send_form, nullptr, {"a.jno"}, "auto", "", 1, false},
        {"the port and the channel",
         &send_form,
         "midi = UM-ONE\nchannel = 5\n",
         {"a.jno"},
         "UM-ONE",
         "",
         5,
         true},
        {"the command line wins",
         &send_form,
         "midi = UM-ONE\nchannel = 5\n",
         {"a.jno", "--midi", "raw:/dev/ttyUSB0", "--channel", "2"},
         "raw:/dev/ttyUSB0",
         "",
         2,
         false},
        {"an input and output port on the command line",
         &send_form,
         "midi = UM-ONE\n",
         {"a.jno", "--midi-in", "1", "--midi-out", "2"},
         "1",
         "2",
         1,
         false},
        {"the simulation is the editor's only",
         &send_form,
         "midi = sim\n",
         {"a.jno"},
         "auto",
         "",
         1,
         false},
        {"a command without ports takes none",
         &split_form,
         "midi = UM-ONE\nchannel = 5\n",
         {"a.syx", "out"},
         "auto",
         "",
         1,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A new directory and environment for each row, so no row can read the file of the one
        // before.
        test::TempDir dir("tw-prefs");
        Environment env;
        env.set("XDG_CONFIG_HOME", dir.path());
        if (c.prefs) {
            ASSERT_EQ(::mkdir((dir / "tonewright").c_str(), 0755), 0);
            test::write_text_file(dir / "tonewright/tonewright.conf", c.prefs);
        }
        CommandArgs a;
        // -1 means the command should go on; any other value is the status to exit with, as the 0
        // and 2 of the next test show.
        ASSERT_EQ(begin_command(*c.form, c.args, a), -1);
        EXPECT_EQ(a.midi_in, c.midi_in);
        EXPECT_EQ(a.midi_out, c.midi_out);
        EXPECT_EQ(a.channel, c.channel);
        // channel_preferred holds the path of the file the channel came from, not a flag. It is
        // empty when the channel is the built-in 1 or was given on the command line.
        EXPECT_EQ(a.channel_preferred, c.preferred ? dir / "tonewright/tonewright.conf" : "");
    }
}

// A bad line stops a command too, with status 2; --help still answers.
TEST(Preferences, ABadLineStopsACommandButNotItsHelp) {
    test::TempDir dir("tw-prefs");
    Environment env;
    env.set("XDG_CONFIG_HOME", dir.path());
    ASSERT_EQ(::mkdir((dir / "tonewright").c_str(), 0755), 0);
    test::write_text_file(dir / "tonewright/tonewright.conf", "channel = 99\n");
    // Neither the usage nor the status text names the preferences file, so finding its name in the
    // help below shows that begin_command adds it.
    const CommandForm form{.name = "send",
                           .operands = "FILE",
                           .usage = "Usage: tonewright send FILE\n",
                           .status = "0 done",
                           .options = "--midi --channel"};
    CommandArgs a;
    ::testing::internal::CaptureStderr();
    // The arguments themselves are fine, so the status 2 can only come from the file.
    EXPECT_EQ(begin_command(form, {"a.jno"}, a), 2);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "tonewright: " + dir / "tonewright/tonewright.conf" +
                  ":1: bad channel '99': 1 to 16\n");
    // A fresh set of arguments, so nothing from the refused call reaches this one; the bad file is
    // still in place.
    CommandArgs h;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(begin_command(form, {"--help"}, h), 0);
    std::string help = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(help.find("tonewright.conf"), std::string::npos) << help;
}

} // namespace
} // namespace tw
