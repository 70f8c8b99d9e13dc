// A signal and the loss of the X server close together, in either order and
// at several distances in time: the program ends within two seconds (the
// sanitizer build: and its leak check), with the exit sequence run on the
// interface, and with status 0 (the signal was taken as F1) or 1 (the
// connection's loss was noticed, and said in one line).
#include "patchlib/patch_library.h"
#include "tests/support/e2e_journey.h"
#include "tests/support/e2e_process.h"

#include <csignal>
#include <sqlite3.h>
#include <sys/wait.h>

#include <filesystem>

#include <chrono>
#include <string>

namespace tw::test {
namespace {

struct CloseTogether {
    const char* name;
    bool signal_first;
    int gap_us; // from the first event to the second
};

void PrintTo(const CloseTogether& c, std::ostream* os) {
    *os << c.name;
}

// A gap measured on the clock, not slept: a sleep of 400 us may last a millisecond.
void wait_exactly(int us) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(us);
    while (std::chrono::steady_clock::now() < until) {
    }
}

// The program's own end takes milliseconds. The sanitizer build's leak
// check scans the whole heap after main has returned: 0.2 s on a quiet
// machine, seconds on two loaded cores. An end that hangs never comes.
#if defined(__SANITIZE_ADDRESS__)
constexpr Millis end_within = 15s;
#else
constexpr Millis end_within = 2s;
#endif

class SignalAndDisplayLoss : public WindowTest,
                             public ::testing::WithParamInterface<CloseTogether> {};

TEST_P(SignalAndDisplayLoss, EndWithinTwoSecondsAfterTheExitSequence) {
    const CloseTogether& c = GetParam();
    // The window's close (after the signal) and the server's loss race; a
    // few tries make a lost race likely to be seen.
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt + 1));
        PrivateDisplay display;
        std::string error;
        ASSERT_TRUE(display.start(error)) << error;
        TempDir dir("tw-ending");
        WindowEditor editor;
        ASSERT_TRUE(editor.start(display.name(), dir.path(), {"--midi", "sim", "--printer", "none"},
                                 {{"XDG_RUNTIME_DIR", dir.path()}}, error))
            << error;
        // Past the intro, into the main loop: a PrtSc picture taken after the
        // space shows the key taken and the window served.
        ASSERT_TRUE(editor.keys({"space"}));
        Page page;
        ASSERT_TRUE(editor.screenshot(page, error)) << error;
        if (c.signal_first) {
            editor.child().signal(SIGTERM);
            wait_exactly(c.gap_us);
            display.kill();
        } else {
            display.kill();
            wait_exactly(c.gap_us);
            editor.child().signal(SIGTERM);
        }
        // Counted once both have happened (the server's process is gone).
        std::optional<int> status = editor.child().wait_exit(end_within);
        ASSERT_TRUE(status.has_value())
            << "the editor did not end within " << end_within.count() << " ms";
        ASSERT_TRUE(WIFEXITED(*status)) << describe_status(*status);
        std::string kept = without_alsa_noise(editor.errors());
        if (WEXITSTATUS(*status) == 0) {
            EXPECT_EQ(kept, "");
        } else {
            EXPECT_EQ(WEXITSTATUS(*status), 1) << kept;
            EXPECT_NE(kept.find("connection to the X display"), std::string::npos) << kept;
            EXPECT_NE(kept.find("the MIDI interface was reset\n"), std::string::npos) << kept;
        }
    }
}

const CloseTogether close_together[] = {
    {"SignalThenLossAtOnce", true, 0},        {"SignalThenLossAfter200us", true, 200},
    {"SignalThenLossAfter400us", true, 400},  {"SignalThenLossAfter700us", true, 700},
    {"SignalThenLossAfter2ms", true, 2'000},  {"SignalThenLossAfter20ms", true, 20'000},
    {"LossThenSignalAtOnce", false, 0},       {"LossThenSignalAfter400us", false, 400},
    {"LossThenSignalAfter2ms", false, 2'000}, {"LossThenSignalAfter20ms", false, 20'000},
};

INSTANTIATE_TEST_SUITE_P(Ending, SignalAndDisplayLoss, ::testing::ValuesIn(close_together),
                         [](const auto& info) { return std::string(info.param.name); });

// A start-up that does not come back (here an X server that takes the
// connection and never answers it): a signal still ends the program, within
// a moment, with status 1 and a line that says so.
using StartUp = WindowTest;

TEST_F(StartUp, ASignalEndsAStartUpThatDoesNotComeBack) {
    const struct {
        const char* name;
        int sig;
        const char* said;
    } signals[] = {
        {"SIGTERM", SIGTERM, "tonewright: ended by SIGTERM during start-up\n"},
        {"SIGHUP", SIGHUP, "tonewright: ended by SIGHUP during start-up\n"},
    };
    for (const auto& c : signals) {
        SCOPED_TRACE(c.name);
        PrivateDisplay display;
        std::string error;
        ASSERT_TRUE(display.start(error)) << error;
        display.pause(true);
        TempDir dir("tw-stuck");
        Child editor;
        ChildOptions o;
        o.argv = {tonewright_program(), "--midi", "sim", "--printer", "none"};
        o.cwd = dir.path();
        o.env = {{"DISPLAY", display.name()}, {"XDG_RUNTIME_DIR", dir.path()}, quiet_leak_report()};
        o.err_path = dir / "err";
        ASSERT_TRUE(editor.start(o, error)) << error;
        // In its wait for the display once its connection lies in the paused
        // server's queue; the signals' handlers were set before it connected.
        bool waiting =
            poll_until([&] { return display.connections_waiting() > 0 || !editor.running(); }, 60s);
        ASSERT_TRUE(waiting && editor.running())
            << "the editor did not reach its wait for the display: " << editor.err();
        editor.signal(c.sig);
        // The program gives a start-up 1 s to finish; a hang is for ever.
        std::optional<int> status = editor.wait_exit(5s);
        display.pause(false);
        ASSERT_TRUE(status.has_value()) << "the signal did not end the start-up";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << describe_status(*status);
        EXPECT_EQ(without_alsa_noise(editor.err()), c.said);
    }
}

// Another program holds the library's write lock for longer than a change
// may wait: F10 saves its file and the editor goes on at once (a PrtSc
// picture comes back as ever), SIGTERM is taken at once, and the patch still
// waiting for the library gets its ten seconds before the program ends,
// said in one line on standard error.
using LibraryHeld = DisplayTest;

TEST_F(LibraryHeld, F10AndSigtermAreTakenAtOnceAndTheWaitingPatchGetsItsTenSeconds) {
    std::string error;
    TempDir dir("tw-held");
    const std::string library = dir / "library.sqlite";
    ASSERT_TRUE(PatchLibrary::open(library, PatchLibrary::Access::read_write, error)) << error;
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(library.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    WindowEditor editor;
    // The library named by the environment, not --library: the simulated
    // synthesizer's own patch, a second after the start, stays out of it
    // (only --library lets the simulation's patches in), so F10's patch is the
    // only change that waits, however long the keys below take.
    ASSERT_TRUE(editor.start(display.name(), dir.path(), {"--midi", "sim", "--printer", "none"},
                             {{"XDG_RUNTIME_DIR", dir.path()}, {"TONEWRIGHT_LIBRARY", library}},
                             error))
        << error;
    ASSERT_TRUE(editor.keys({"space"}));
    Page page;
    ASSERT_TRUE(editor.screenshot(page, error)) << error;

    ASSERT_TRUE(editor.keys({"F8"})); // a random patch
    ASSERT_TRUE(editor.screenshot(page, error)) << error;
    ASSERT_TRUE(editor.keys({"F10"}));
    Page prompt; // the name prompt shown: the keys typed next are the name's
    ASSERT_TRUE(poll_until(
        [&] { return editor.screenshot(prompt, error) && !page_difference(page, prompt).empty(); },
        30s))
        << error;
    ASSERT_TRUE(editor.keys({"h", "e", "l", "d"}));
    using Clock = std::chrono::steady_clock;
    const Clock::time_point pressed = Clock::now();
    ASSERT_TRUE(editor.keys({"Return"})); // saved
    ASSERT_TRUE(poll_until([&] { return std::filesystem::exists(dir / "HELD.jno"); }, 30s));
    // A key after it is taken: the edit mark moves down a row.
    ASSERT_TRUE(editor.screenshot(page, error)) << error;
    ASSERT_TRUE(editor.keys({"Down"}));
    Page moved;
    EXPECT_TRUE(poll_until(
        [&] { return editor.screenshot(moved, error) && !page_difference(page, moved).empty(); },
        30s))
        << error;
    // A write held up on the editor's own thread would take its ten seconds here.
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - pressed).count(), 8.0);

    const Clock::time_point signalled = Clock::now();
    editor.child().signal(SIGTERM);
    std::optional<int> status = editor.child().wait_exit(end_within + 15s);
    const double took = std::chrono::duration<double>(Clock::now() - signalled).count();
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_TRUE(status.has_value()) << "the editor did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe_status(*status);
    EXPECT_LT(took, 13.0 + double(end_within.count()) /
                               1000); // one wait of ten seconds at most, not one a change
    EXPECT_EQ(without_alsa_noise(editor.errors()),
              "tonewright: patch library not written: " + library +
                  ": another program kept the library locked for 10 seconds; nothing was changed, "
                  "try again\n");
}

} // namespace
} // namespace tw::test
