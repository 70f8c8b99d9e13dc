// A journey of an end-to-end test: steps a user takes (keys typed, buttons
// pressed on the synthesizer), done twice: by the real tonewright in its
// window with junosim on the other end of the line, and by the same editor
// code in-process on the headless host with the same synthesizer model (the
// twin). After every step the real screen (through PrtSc), what junosim
// received and what was printed must equal what the twin shows, sent and
// printed after that step.
#pragma once

#include "tests/support/e2e_editor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tw::test {

struct JourneyRun;

struct Step {
    std::string label;
    std::vector<std::string> keys; // X keysyms typed, in order ("F10", "p", "Return")
    std::string junosim;           // a junosim command line
    bool reads_clock = false;      // the step's command reads the clock (F8)
    // Done on the real side only, before the comparison (a hang-up, a server restart).
    std::function<void(JourneyRun&)> real_only;
    // Checked on the real side once the screen and the line match the twin.
    std::function<::testing::AssertionResult(JourneyRun&)> check;
};

// A step of keys typed into the window.
inline Step keys(std::string label, std::vector<std::string> keysyms) {
    Step s;
    s.label = std::move(label);
    s.keys = std::move(keysyms);
    return s;
}

// A step on the synthesizer: one junosim command.
inline Step synth(std::string label, std::string command) {
    Step s;
    s.label = std::move(label);
    s.junosim = std::move(command);
    return s;
}

// How the program is ended; display_lost stops the X server under it, which
// ends it with status 1 and one line on standard error instead.
enum class Ending { f1, close_button, sigterm, sighup, sigquit, display_lost };

struct JourneyOptions {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files; // in the directory first
    bool file_printer = false; // --printer file:PATH in the journey's directory
    std::string printer;       // else this --printer destination, never ready ("" is none)
    bool junosim_link = false; // junosim keeps a link to its pseudo-terminal (for hang-ups)
    bool virtual_port = false; // junosim --virtual, the editor on its port (JACK)
    std::vector<std::pair<std::string, std::string>> env; // for both programs
    std::vector<std::string>
        editor_args; // more options for the real editor, none changing its screen
    // A patch library, made by this at the path given in each program's
    // directory: the real editor's --library, the twin's library port.
    std::function<void(const std::string& path)> library;
    Ending ending = Ending::f1;
};

// What the twin shows, has sent and has printed after a step.
struct TwinState {
    Page page;
    std::size_t sent = 0; // messages sent so far
    std::string printed;  // every byte printed so far
};

struct TwinRun {
    std::vector<TwinState> after; // one per step
    std::vector<MidiMessage> sent;
    std::string error; // "" when the twin ran to its end
};

// The editor in-process on the headless host; `clocks` fixes time() from the
// step with that index on (the real second in which the real editor read it).
TwinRun run_twin(const std::vector<Step>& steps, const JourneyOptions& o,
                 const std::map<std::size_t, long>& clocks);

// The real programs of a running journey, for checks and real-only actions.
struct JourneyRun {
    PrivateDisplay display;
    TempDir dir{"tw-journey"};
    std::vector<std::unique_ptr<Junosim>> synths; // the one in use last; earlier ones ended
    WindowEditor editor;
    std::string printer_path;
    std::vector<std::pair<std::string, std::string>> env;

    Junosim& junosim() { return *synths.back(); }
    // Every message the synthesizers received, in order.
    std::vector<MidiMessage> received() const;
    std::string synth_errors() const;
    // A new junosim in place of the last (after a JACK server came back, the
    // synthesizer's port is made anew); true when it runs.
    ::testing::AssertionResult restart_junosim(bool virtual_port);
};

// A check that the window title does (or no longer does) say `part`, within a
// few seconds.
std::function<::testing::AssertionResult(JourneyRun&)> title_says(std::string part,
                                                                  bool present = true);

// Window tests skip where no X server can be had (see window_tests_unavailable).
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why = window_tests_unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
    }
};

// A window test with an X server and a directory of its own, made before
// the test's body and gone after all the body made has ended.
class DisplayTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped()) return;
        std::string error;
        ASSERT_TRUE(display.start(error)) << error;
    }
    // The editor in its window on the display, working in the directory
    // (also its XDG_RUNTIME_DIR, where PrtSc pictures go).
    bool start_editor(WindowEditor& editor, const std::vector<std::string>& args,
                      std::vector<std::pair<std::string, std::string>> env, std::string& error) {
        env.emplace_back("XDG_RUNTIME_DIR", dir.path());
        return editor.start(display.name(), dir.path(), args, env, error);
    }
    PrivateDisplay display;
    TempDir dir{"tw-window"};
};

// Runs the journey (the first step's key ends the intro) and then ends the
// program as `o.ending` says; failures are reported to gtest.
void run_journey(const std::vector<Step>& steps, const JourneyOptions& o);

// The editor on a virtual port of junosim's (a JACK or sequencer port) that
// goes away and comes back: a patch taken and sent back `through` it, then
// `away` (its real-only action ends the port) and the title says the MIDI
// is disconnected; `back` (its action makes the port anew), and the title
// says so no more, dumps are taken again and F6 reaches the synthesizer.
void run_port_away_and_back(JourneyOptions o, const std::string& through, Step away, Step back);

// The PC key codes a keysym stands for: a character code, or 0 and a scan code.
std::vector<std::uint8_t> pc_codes(const std::string& keysym);

// Standard error without the ALSA library's complaints on a machine with no sound card.
std::string without_alsa_noise(const std::string& text);

// Keysyms for typing `text` (letters, digits).
std::vector<std::string> typed(const std::string& text);

} // namespace tw::test
