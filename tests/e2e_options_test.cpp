// The host options of the real program: a bad option or value, a missing
// device, no display, no audio device, no printer. Each gets one clear line
// on standard error and the exit status the design gives it, or the editor's
// own behaviour (the printer error prompt), never a hang or a crash.
#include "patchlib/patch_library.h"
#include "tests/support/e2e_journey.h"
#include "tests/support/e2e_process.h"
#include "tests/support/patch_files.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <optional>
#include <string>
#include <vector>

namespace tw::test {
namespace {

struct Outcome {
    bool ended = false;
    int status = 0;
    std::string out, err;
};

// The program run to its end with no display at all (a window that opened
// anyway could never be closed: the run times out).
Outcome run_tonewright(const std::vector<std::string>& args,
                       std::vector<std::pair<std::string, std::string>> env = {}) {
    TempDir dir("tw-options");
    env.emplace_back("XDG_RUNTIME_DIR", dir.path()); // as in any login session
    env.push_back(quiet_leak_report());
    Child c;
    ChildOptions o;
    o.argv = {tonewright_program()};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.cwd = dir.path();
    o.env = env;
    o.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
    o.out_path = dir / "out";
    o.err_path = dir / "err";
    Outcome r;
    std::string error;
    if (!c.start(o, error)) {
        ADD_FAILURE() << error;
        return r;
    }
    std::optional<int> st = c.wait_exit(10s);
    r.ended = st.has_value();
    r.status = st.value_or(0);
    r.out = c.out();
    r.err = c.err();
    return r;
}

constexpr const char* ALSA_SEQ = "/dev/snd/seq";

int lines_in(const std::string& s) {
    int n = 0;
    for (char ch : s)
        n += ch == '\n';
    return n;
}

struct BadOption {
    const char* why;
    std::vector<std::string> args;
    const char* named; // the line names this
};

const BadOption bad_options[] = {
    {"an unknown option", {"--bogus"}, "--bogus"},
    {"a stray argument", {"patch.jno"}, "patch.jno"},
    {"a scale of 0", {"--scale", "0"}, "0"},
    {"a scale above 8", {"--scale", "9"}, "9"},
    {"a scale that is no number", {"--scale=x"}, "x"},
    {"a scale without a value", {"--scale"}, "--scale"},
    {"a port without a value", {"--midi"}, "--midi"},
    {"an input port without an output port", {"--midi-in", "sim"}, "--midi-out"},
    {"--midi together with --midi-in",
     {"--midi", "sim", "--midi-in", "sim", "--midi-out", "sim"},
     "--midi-in"},
    {"a value for a flag", {"--fullscreen=yes"}, "--fullscreen"},
    {"a printer destination of no kind", {"--printer", "lpt1"}, "lpt1"},
    {"a printer without a value", {"--printer"}, "--printer"},
    {"a raw device that is not there", {"--midi", "raw:/nonexistent/midi0"}, "/nonexistent/midi0"},
    {"a port name that matches no port", {"--midi", "NoSuchInterface"}, "NoSuchInterface"},
    {"an output device that is not there",
     {"--midi-in", "sim", "--midi-out", "raw:/nonexistent/midi1"},
     "/nonexistent/midi1"},
};

TEST(ProgramOptions, ABadOptionOrAMissingDeviceGetsOneLineAndStatusTwoBeforeAnyWindow) {
    for (const BadOption& c : bad_options) {
        SCOPED_TRACE(c.why);
        Outcome r = run_tonewright(c.args);
        ASSERT_TRUE(r.ended) << "the program did not end";
        EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 2) << describe_status(r.status);
        EXPECT_EQ(lines_in(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        // The way out: where to look, or what would do.
        EXPECT_TRUE(r.err.find("--help") != std::string::npos ||
                    r.err.find("--list-ports") != std::string::npos ||
                    r.err.find(": use ") != std::string::npos)
            << "the line shows no way out: " << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST(ProgramOptions, HelpVersionAndThePortListEndAtOnce) {
    Outcome help = run_tonewright({"--help"});
    ASSERT_TRUE(help.ended);
    EXPECT_TRUE(WIFEXITED(help.status) && WEXITSTATUS(help.status) == 0);
    EXPECT_NE(help.out.find("--printer DEST"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("MIDI FUNCTION switch"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("current directory"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");

    for (const char* v : {"--version", "-V"}) {
        Outcome version = run_tonewright({v});
        ASSERT_TRUE(version.ended);
        EXPECT_EQ(version.out, "tonewright " TW_VERSION "\n") << v;
    }
    Outcome short_help = run_tonewright({"-h"});
    ASSERT_TRUE(short_help.ended);
    EXPECT_EQ(short_help.out, help.out);
    // junosim answers the same two, long and short.
    for (const char* v : {"--version", "-V"}) {
        Ran r = run_program({junosim_program(), v}, 10s);
        EXPECT_TRUE(r.ok()) << v << ": " << r.err;
        EXPECT_EQ(r.out, "junosim " TW_VERSION "\n") << v;
    }
    for (const char* h : {"--help", "-h"}) {
        Ran r = run_program({junosim_program(), h}, 10s);
        EXPECT_TRUE(r.ok()) << h << ": " << r.err;
        EXPECT_EQ(r.out.rfind("usage: junosim", 0), 0u) << h << ": " << r.out;
    }

    Outcome ports = run_tonewright({"--list-ports"});
    ASSERT_TRUE(ports.ended) << "--list-ports did not end";
    EXPECT_TRUE(WIFEXITED(ports.status) && WEXITSTATUS(ports.status) == 0)
        << describe_status(ports.status) << ": " << ports.err;
}

// A machine without the ALSA sequencer device (a container, a kernel without
// the module): the port list names it and the fix, and so does a port that
// cannot be found.
TEST(ProgramOptions, TheMissingSequencerIsNamedWithTheFix) {
    if (file_exists(ALSA_SEQ)) GTEST_SKIP() << ALSA_SEQ << " is there on this machine";
    // No JACK server to ask, also while other tests run one.
    const std::vector<std::pair<std::string, std::string>> no_jack = {
        {"JACK_DEFAULT_SERVER", "tw-no-such-server"}};
    Outcome ports = run_tonewright({"--list-ports"}, no_jack);
    ASSERT_TRUE(ports.ended);
    EXPECT_NE(ports.out.find("JACK: no server running"), std::string::npos) << ports.out;
    EXPECT_NE(ports.out.find("ALSA sequencer: missing: /dev/snd/seq is not there"),
              std::string::npos)
        << ports.out;
    EXPECT_NE(ports.out.find("modprobe snd-seq"), std::string::npos) << ports.out;

    Outcome named = run_tonewright({"--midi", "UM-ONE"}, no_jack);
    ASSERT_TRUE(named.ended);
    EXPECT_EQ(lines_in(named.err), 1) << named.err;
    EXPECT_NE(named.err.find("modprobe snd-seq"), std::string::npos) << named.err;
}

// The PC's message and the host's reason in one line on standard error, and
// a failure status: without DISPLAY, and with one no X server answers at.
TEST(ProgramOptions, NoDisplayEndsWithTheGraphicsErrorAndStatusOne) {
    const struct {
        const char* why;
        std::vector<std::pair<std::string, std::string>> env;
        const char* said;
    } cases[] = {
        {"no DISPLAY",
         {},
         "Error initializing graphics: no X display was found (DISPLAY is not set)\n"},
        {"a DISPLAY with no server",
         {{"DISPLAY", ":9999"}},
         "Error initializing graphics: no X display was found at ':9999' (cannot connect)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Outcome r = run_tonewright({"--midi", "sim", "--printer", "none"}, c.env);
        ASSERT_TRUE(r.ended) << "the program did not end without a display; standard error: "
                             << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 1) << describe_status(r.status);
        EXPECT_EQ(r.err, c.said);
    }
}

// The preferences file gives the defaults, the command line wins, and a bad
// line is named with its file and line number (status 2) but leaves --help
// and --version alone.
TEST(ProgramOptions, ThePreferencesSetTheDefaultsAndTheCommandLineWins) {
    const struct {
        const char* why;
        const char* prefs;
        std::vector<std::string> args;
        int status;
        const char* said; // on standard error (the file's path stands for PREFS)
        const char* not_said;
    } cases[] = {
        {"the port of the preferences",
         "midi = raw:/nonexistent/pref-midi\n",
         {},
         2,
         "/nonexistent/pref-midi",
         nullptr},
        {"the port of the command line",
         "midi = raw:/nonexistent/pref-midi\n",
         {"--midi", "raw:/nonexistent/line-midi"},
         2,
         "/nonexistent/line-midi",
         "pref-midi"},
        {"a bad line",
         "# mine\nscale = 9\n",
         {},
         2,
         "tonewright: PREFS:2: bad scale '9': 1 to 8\n",
         nullptr},
        {"a bad line and --help", "scale = 9\n", {"--help"}, 0, "", nullptr},
        {"a bad line and -V", "scale = 9\n", {"--version"}, 0, "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TempDir config("tw-config");
        ASSERT_EQ(::mkdir((config / "tonewright").c_str(), 0755), 0);
        const std::string prefs = config / "tonewright/tonewright.conf";
        write_text_file(prefs, c.prefs);
        Outcome r = run_tonewright(c.args, {{"XDG_CONFIG_HOME", config.path()}});
        ASSERT_TRUE(r.ended);
        EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == c.status)
            << describe_status(r.status) << ": " << r.err;
        std::string said = c.said;
        if (auto at = said.find("PREFS"); at != std::string::npos) said.replace(at, 5, prefs);
        if (said.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
        }
        if (c.not_said) {
            EXPECT_EQ(r.err.find(c.not_said), std::string::npos) << r.err;
        }
    }
}

using WithoutDevices = WindowTest;

// Where no MIDI interface can be found, the default port is the simulated
// synthesizer, and the window title and standard error say so at once.
TEST_F(WithoutDevices, AutoWithoutAnInterfaceSaysTheSynthesizerIsSimulated) {
    if (file_exists("/dev/snd")) GTEST_SKIP() << "sound devices here: an interface may be found";
    PrivateDisplay display;
    std::string error;
    ASSERT_TRUE(display.start(error)) << error;
    TempDir dir("tw-auto");
    WindowEditor editor;
    // No JACK server to find either, also while other tests run one.
    ASSERT_TRUE(editor.start(
        display.name(), dir.path(), {"--printer", "none"},
        {{"JACK_DEFAULT_SERVER", "tw-no-such-server"}, {"XDG_RUNTIME_DIR", dir.path()}}, error))
        << error;
    const std::string want = "TONEWRIGHT - simulated Juno-106 (no MIDI interface found)";
    EXPECT_TRUE(poll_until([&] { return editor.title() == want; }, 5s)) << editor.title();
    EXPECT_NE(editor.errors().find("no MIDI interface found"), std::string::npos)
        << editor.errors();
    EXPECT_NE(editor.errors().find("--list-ports"), std::string::npos) << editor.errors();
    ASSERT_TRUE(editor.keys({"space"}));
    ASSERT_TRUE(editor.keys({"F1"}));
    std::optional<int> status = editor.child().wait_exit(10s);
    ASSERT_TRUE(status.has_value()) << "F1 did not end the editor";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe_status(*status);
}

// Trying the simulation leaves the owner's library as it was: the simulated
// synthesizer's patches go into a library only when --library names it, also
// where auto falls back to the simulation. --bank keeps every dump received,
// so that the test knows the first patch has come.
TEST_F(WithoutDevices, TheSimulationsPatchesGoIntoALibraryOnlyWhenAsked) {
    struct Case {
        const char* why;
        std::vector<std::string> args;
        bool auto_port; // needs a machine without interfaces
        bool kept;
    } cases[] = {
        {"--midi sim", {"--midi", "sim"}, false, false},
        {"auto falling back to the simulation", {}, true, false},
        {"--midi sim --library", {"--midi", "sim", "--library", "asked.sqlite"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.auto_port && file_exists("/dev/snd")) continue; // an interface may be found here
        PrivateDisplay display;
        std::string error;
        ASSERT_TRUE(display.start(error)) << error;
        TempDir dir("tw-sim-library");
        const std::string owners = dir / "owners.sqlite";
        std::vector<std::string> args = {"--printer", "none", "--bank", "seen.syx"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        WindowEditor editor;
        ASSERT_TRUE(editor.start(display.name(), dir.path(), args,
                                 {{"TONEWRIGHT_LIBRARY", owners},
                                  {"JACK_DEFAULT_SERVER", "tw-no-such-server"},
                                  {"XDG_RUNTIME_DIR", dir.path()}},
                                 error))
            << error;
        ASSERT_TRUE(editor.keys({"space"}));
        // The simulated synthesizer sends its first patch a second after the interface starts.
        EXPECT_TRUE(poll_until([&] { return file_exists(dir / "seen.syx"); }, 20s))
            << editor.errors();
        editor.keys({"F1"}); // may be told the window is gone: F1 ends the editor at once
        std::optional<int> status = editor.child().wait_exit(10s);
        ASSERT_TRUE(status.has_value()) << "F1 did not end the editor";
        auto received = [&](const std::string& path) {
            std::string e;
            auto lib = PatchLibrary::open(path, PatchLibrary::Access::read_only, e);
            std::int64_t n = 0;
            if (lib) {
                EXPECT_TRUE(lib->count(n, e)) << e;
            }
            return n;
        };
        EXPECT_EQ(received(owners), 0) << "the owner's library was given the simulation's patches";
        if (c.kept) {
            EXPECT_EQ(received(dir / "asked.sqlite"), 1);
        }
    }
}

// No audio device: every beep is silent and nothing else changes.
TEST_F(WithoutDevices, NoAudioDeviceLeavesTheBeepsSilent) {
    JourneyOptions o;
    o.env = {{"SDL_AUDIODRIVER", "no-such-audio-driver"}};
    run_journey({keys("start", {"space"}), synth("patch button A11", "patch A11"),
                 keys("F10", {"F10"}), keys("refused keys beep", {"space", "minus", "period"}),
                 keys("ESC leaves the prompt", {"Escape"}),
                 synth("the editor still takes dumps", "patch A12")},
                o);
}

struct NoPrinter {
    const char* name;
    std::string destination;
    std::vector<std::pair<std::string, std::string>> env;
};

void PrintTo(const NoPrinter& c, std::ostream* os) {
    *os << c.destination;
}

class PrinterNotThere : public WindowTest, public ::testing::WithParamInterface<NoPrinter> {};

// Whatever stands for "no printer", F7 offers retry or cancel as on a PC with
// no printer attached: Y asks the printer again, ESC cancels.
TEST_P(PrinterNotThere, F7OffersRetryAndCancel) {
    JourneyOptions o;
    o.printer = GetParam().destination;
    o.env = GetParam().env;
    run_journey({keys("start", {"space"}), synth("patch button A11", "patch A11"),
                 keys("F7: the printer error prompt", {"F7"}),
                 keys("other keys beep, Y asks again", {"q", "y"}), keys("ESC cancels", {"Escape"}),
                 synth("the editor goes on", "patch A12")},
                o);
}

const NoPrinter no_printers[] = {
    {"None", "none", {}},
    // No CUPS server to ask (and no page printed on a machine that has one).
    {"Auto", "auto", {{"CUPS_SERVER", "/nonexistent/cups.sock"}}},
    {"CupsQueueNotThere", "cups:NO_SUCH_QUEUE", {{"CUPS_SERVER", "/nonexistent/cups.sock"}}},
    {"DeviceNotThere", "device:/nonexistent/lp0", {}},
    {"FileInADirectoryNotThere", "file:/nonexistent/dir/printout.txt", {}},
};

INSTANTIATE_TEST_SUITE_P(ProgramOptions, PrinterNotThere, ::testing::ValuesIn(no_printers),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tw::test
