// The editor as a Juno-106 owner uses it: the real program in its window,
// junosim on the other end of a pseudo-terminal, keys typed into the window,
// and after every step the screen, what the synthesizer received and what was
// printed compared with the same steps done by the editor code in-process.
#include "sim/juno.h"
#include "tests/support/e2e_journey.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace tw::test {
namespace {

using Journeys = WindowTest;

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A patch file as the editor writes it.
std::vector<std::uint8_t> patch_file(const std::vector<std::uint8_t>& sliders, std::uint8_t sw1,
                                     std::uint8_t sw2) {
    std::vector<std::uint8_t> f = {0xF0, 0x41, 0x30, 0x00, 0x00};
    for (std::uint8_t v : sliders) f.push_back(v);
    for (std::uint8_t v : {sw1, sw2, std::uint8_t(0xF7)}) f.push_back(v);
    return f;
}

// The patch file of a patch of junosim's bank.
std::vector<std::uint8_t> bank_file(const char* name) {
    int program = 0;
    EXPECT_TRUE(juno_program_of(name, program)) << name;
    const JunoPanel& p = juno_bank_patch(program);
    return patch_file(std::vector<std::uint8_t>(p.slider.begin(), p.slider.end()), p.sw1, p.sw2);
}

std::vector<std::uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A check on the real side: the file in the editor's directory holds `want`.
std::function<::testing::AssertionResult(JourneyRun&)>
file_holds(const std::string& name, const std::vector<std::uint8_t>& want) {
    return [name, want](JourneyRun& run) -> ::testing::AssertionResult {
        std::vector<std::uint8_t> got = file_bytes(run.dir / name);
        if (got == want) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << name << " holds " << hex(got) << ", not " << hex(want);
    };
}

TEST_F(Journeys, StartAKeyAndPatchButtonsShownWholeWithTheirEnvelopes) {
    run_journey({keys("a key ends the intro", {"space"}),
                 synth("patch button A11: program change and dump", "patch A11"),
                 synth("patch button B88", "patch B88")},
                {});
}

TEST_F(Journeys, SlidersAndSwitchesShowUpInTheLiveChangeColumn) {
    run_journey({keys("start", {"space"}), synth("patch button A11", "patch A11"),
                 synth("a sweep of the VCF cutoff ending on 87", "sweep 6 0 87"),
                 synth("the sustain slider redraws the envelope", "slider 14 100"),
                 synth("a switch change redraws the four SW1 cells", "sw1 0x2A"),
                 synth("and the four SW2 cells", "sw2 0x1F"),
                 synth("a new patch empties the column", "patch A12")},
                {});
}

// A System Exclusive message longer than the receive buffer: 1000 bytes are
// kept, the overflow notice is drawn, and the rest is read on its own.
std::string over_long_message() {
    std::string line = "send F0";
    for (int k = 0; k < 1200; ++k)
        line += " 11";
    return line + " F7";
}

TEST_F(Journeys, MessagesTheEditorDoesNotTakeChangeNothingOrAreCut) {
    run_journey({keys("start", {"space"}), synth("patch button A11", "patch A11"),
                 synth("MANUAL sends the panel as a patch send, which changes nothing", "manual"),
                 synth("notes and a program change end no wait", "send 90 3C 64 80 3C 00 C0 05"),
                 synth("an over-long message overflows the buffer", over_long_message()),
                 synth("the editor still takes dumps", "patch A12")},
                {});
}

TEST_F(Journeys, SendingAndTheSendPendingRule) {
    run_journey({keys("start", {"space"}), synth("patch button A11", "patch A11"),
                 keys("F4 twice: channel 3", {"F4", "F4"}),
                 keys("F6 sends the patch on channel 3", {"F6"}),
                 synth("a dump with the send pending goes back once", "patch A12"),
                 synth("the next dump is not sent", "patch A13"),
                 keys("F3 three times stops at channel 1", {"F3", "F3", "F3"}),
                 keys("a key without a command (Ins) only sets the send pending", {"Insert"}),
                 synth("so this dump goes back on channel 1", "patch A14")},
                {});
}

TEST_F(Journeys, ReceiveModeOffDropsADumpAndF5BringsItBack) {
    run_journey({keys("start", {"space"}), synth("patch button A11", "patch A11"),
                 keys("F5: receive mode off", {"F5"}), synth("a dump is dropped", "patch A15"),
                 synth("a slider change still shows", "slider 1 99"),
                 keys("F5: receive mode on", {"F5"}),
                 synth("the dump is taken again", "patch A15")},
                {});
}

TEST_F(Journeys, SaveListLoadAndTheOverwriteQuestion) {
    const std::vector<std::uint8_t> bass =
        patch_file({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 0x49, 0x05);
    std::vector<std::uint8_t> a11 = bank_file("A11");
    std::vector<std::uint8_t> a11_moved = a11;
    a11_moved[6] = 64; // slider 2, the LFO delay
    JourneyOptions o;
    o.files = {{"BASS.jno", bass}};
    Step saved = keys("Enter saves PIANO1.jno", {"Return"});
    saved.check = file_holds("PIANO1.jno", a11);
    Step kept = keys("N keeps the old file", {"n"});
    kept.check = file_holds("PIANO1.jno", a11);
    Step replaced = keys("a wrong key beeps, Y replaces the file", {"x", "y"});
    replaced.check = file_holds("PIANO1.jno", a11_moved);
    run_journey({keys("start", {"space"}),
                 synth("patch button A11", "patch A11"),
                 keys("F10 opens the save prompt", {"F10"}),
                 keys("F2 in the prompt lists the files", {"F2"}),
                 keys("a key brings the prompt back as it was", {"space"}),
                 keys("the name", typed("piano1")),
                 saved,
                 keys("F2 lists both files", {"F2"}),
                 keys("a key returns to the patch screen", {"space"}),
                 keys("F9 opens the load prompt", {"F9"}),
                 keys("the other name", typed("bass")),
                 keys("Enter loads it, shows it under its name and sends it", {"Return"}),
                 keys("F9 again", {"F9"}),
                 keys("back to the saved patch", typed("piano1")),
                 keys("loaded and sent", {"Return"}),
                 synth("a slider moves", "slider 2 64"),
                 keys("F10", {"F10"}),
                 keys("the same name", with(typed("piano1"), {"Return"})),
                 kept,
                 keys("F10 once more", {"F10"}),
                 keys("the same name", with(typed("piano1"), {"Return"})),
                 replaced},
                o);
}

TEST_F(Journeys, RandomPatchShownAndSentThenPrintedToAFile) {
    JourneyOptions o;
    o.file_printer = true;
    Step random = keys("F8 makes a random patch, shows it and sends it", {"F8"});
    random.reads_clock = true;
    run_journey({keys("start", {"space"}), synth("patch button A16", "patch A16"), random,
                 keys("F7 prints it", {"F7"}), synth("patch button A17", "patch A17"),
                 keys("F7 prints that one after it", {"F7"})},
                o);
}

// A check on the real side: junosim's panel, as its `panel` command prints
// it, holds `want` (sliders, SW1, SW2).
std::function<::testing::AssertionResult(JourneyRun&)>
panel_holds(const std::vector<std::uint8_t>& want) {
    return [want](JourneyRun& run) -> ::testing::AssertionResult {
        std::vector<std::uint8_t> got;
        poll_until([&] { return (got = run.junosim().last_panel()).size() == want.size(); }, 10s);
        if (got == want) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "junosim's panel is " << hex(got) << ", not " << hex(want);
    };
}

// Down pressed `n` times.
std::vector<std::string> downs(int n) {
    return std::vector<std::string>(std::size_t(n), "Down");
}

TEST_F(Journeys, EditingFromTheKeyboardIsHeardOnTheSynthesizerAndSaved) {
    int a11 = 0;
    ASSERT_TRUE(juno_program_of("A11", a11));
    JunoPanel want = juno_bank_patch(a11);
    want.slider[5] = std::uint8_t(std::min(127, want.slider[5] + 10)); // Right, Right, PgUp
    want.slider[11] = 127;
    bool pulse_on = want.sw1 & 0x08;
    want.sw1 ^= 0x08;
    std::vector<std::uint8_t> panel(want.slider.begin(), want.slider.end());
    panel.push_back(want.sw1);
    panel.push_back(want.sw2);
    std::vector<std::uint8_t> saved = patch_file(
        std::vector<std::uint8_t>(want.slider.begin(), want.slider.end()), want.sw1, want.sw2);

    Step heard = synth("junosim's panel follows the edits", "panel");
    heard.check = panel_holds(panel);
    Step saved_step = keys("Enter saves the edited patch", {"Return"});
    saved_step.check = file_holds("EDITED.jno", saved);
    run_journey({keys("start", {"space"}), synth("patch button A11", "patch A11"),
                 keys("Down to the VCF cutoff: the marker appears", downs(5)),
                 keys("one up, one up, eight up", {"Right", "Right", "Prior"}),
                 keys("the attack to its highest redraws the envelope", with(downs(6), {"End"})),
                 keys("the pulse switched", with(downs(7), {pulse_on ? "Left" : "Right"})),
                 keys("F11: the patch as it came in sounds", {"F11"}),
                 keys("F11 again: the edited one", {"F11"}),
                 keys("F12 undoes the pulse, Shift+F12 redoes it", {"F12", "shift+F12"}),
                 keys("back to the cutoff: PgDn and Home, both undone",
                      with(std::vector<std::string>(13, "Up"), {"Next", "Home", "F12", "F12"})),
                 heard, keys("F10 opens the save prompt", {"F10"}),
                 keys("the name", typed("edited")), saved_step},
                {});
}

struct EndingCase {
    const char* name;
    Ending ending;
};

void PrintTo(const EndingCase& c, std::ostream* os) {
    *os << c.name;
}

std::string ending_name(const ::testing::TestParamInfo<EndingCase>& info) {
    return info.param.name;
}

class EndsFromTheLoop : public WindowTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(EndsFromTheLoop, WithExitStatusZeroAndTheWindowGone) {
    JourneyOptions o;
    o.ending = GetParam().ending;
    run_journey({keys("start", {"space"}), synth("patch button A11", "patch A11")}, o);
}

const EndingCase loop_endings[] = {
    {"F1", Ending::f1},
    {"CloseButton", Ending::close_button},
    {"Sigterm", Ending::sigterm},
};
INSTANTIATE_TEST_SUITE_P(Journeys, EndsFromTheLoop, ::testing::ValuesIn(loop_endings), ending_name);

// F1 is refused by a prompt; the window and the signal end the program from there too.
class EndsFromAPrompt : public WindowTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(EndsFromAPrompt, WithExitStatusZeroAndTheWindowGone) {
    JourneyOptions o;
    o.ending = GetParam().ending;
    run_journey({keys("start", {"space"}), keys("F10 opens the save prompt", {"F10"}),
                 keys("half a name", typed("abc"))},
                o);
}

const EndingCase prompt_endings[] = {
    {"CloseButton", Ending::close_button},
    {"Sigterm", Ending::sigterm},
};
INSTANTIATE_TEST_SUITE_P(Journeys, EndsFromAPrompt, ::testing::ValuesIn(prompt_endings),
                         ending_name);

// A closed terminal (SIGHUP) and SIGQUIT end the program as F1 does, from the
// loop and from a prompt.
const EndingCase more_signals[] = {
    {"Sighup", Ending::sighup},
    {"Sigquit", Ending::sigquit},
};
INSTANTIATE_TEST_SUITE_P(Signals, EndsFromTheLoop, ::testing::ValuesIn(more_signals), ending_name);
INSTANTIATE_TEST_SUITE_P(Signals, EndsFromAPrompt, ::testing::ValuesIn(more_signals), ending_name);

// The X server going away: the exit sequence still runs (the interface is
// reset), then one line says why, with exit status 1.
using TheDisplayGoesAway = WindowTest;

TEST_F(TheDisplayGoesAway, InTheLoopOrInAPrompt) {
    for (bool in_prompt : {false, true}) {
        SCOPED_TRACE(in_prompt ? "in the save prompt" : "in the loop");
        JourneyOptions o;
        o.ending = Ending::display_lost;
        std::vector<Step> steps = {keys("start", {"space"}),
                                   synth("patch button A11", "patch A11")};
        if (in_prompt) steps.push_back(keys("F10 opens the save prompt", {"F10"}));
        run_journey(steps, o);
    }
}

} // namespace
} // namespace tw::test
