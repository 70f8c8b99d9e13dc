// The editor as a Juno-106 owner uses it: the real program in its window,
// junosim on the other end of a pseudo-terminal, keys typed into the window,
// and after every step the screen, what the synthesizer received and what was
// printed compared with the same steps done by the editor code in-process.
#include "patchlib/patch_library.h"
#include "sim/juno.h"
#include "tests/support/e2e_journey.h"
#include "tests/support/patch_files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tw::test {
namespace {

using Journeys = WindowTest;

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The patch file of a patch of junosim's bank.
std::vector<std::uint8_t> bank_file(const char* name) {
    int program = 0;
    EXPECT_TRUE(slot_of(name, program)) << name;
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

// junosim's send line of `bytes`.
std::string send_line(const std::vector<std::uint8_t>& bytes) {
    std::string line = "send";
    char hexbyte[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(hexbyte, sizeof hexbyte, " %02X", b);
        line += hexbyte;
    }
    return line;
}

// The dump of a patch of junosim's bank as the synthesizer sends it.
std::vector<std::uint8_t> bank_dump(const char* name) {
    std::vector<std::uint8_t> d = bank_file(name);
    int program = 0;
    slot_of(name, program);
    d[4] = std::uint8_t(program);
    return d;
}

// Broken messages on the line: a dump with a byte lost, one cut off, a change
// with a status byte for its value, and a note whose velocity stands where
// the type byte is, followed by keys. None reaches the screen, a saved file
// or the synthesizer: the patch of the last whole dump does.
TEST_F(Journeys, BrokenMessagesReachNeitherTheScreenNorAFileNorTheSynthesizer) {
    std::vector<std::uint8_t> lost = bank_dump("A12");
    lost.erase(lost.begin() + 10);
    const std::vector<std::uint8_t> a12 = bank_dump("A12");
    const std::vector<std::uint8_t> cut(a12.begin(), a12.begin() + 15);
    Step saved =
        keys("F10 saves the last whole patch", with({"F10"}, with(typed("cut"), {"Return"})));
    saved.check = file_holds("CUT.jno", bank_file("A11"));
    run_journey({keys("start", {"space"}), synth("patch button A11", "patch A11"),
                 synth("a dump with a byte lost", send_line(lost)),
                 synth("a dump cut off after 15 bytes", send_line(cut)),
                 synth("a change whose value is 0xC8", "send F0 41 32 00 05 C8 F7"), saved,
                 keys("F6 sends the last whole patch", {"F6"}),
                 synth("patch button A12", "patch A12"), synth("a slider", "slider 6 99"),
                 synth("a note with velocity 0x30", "send 90 3C 30"),
                 keys("an ordinary key takes nothing", {"a"}),
                 keys("an extended key takes nothing and sends nothing", {"Up"}),
                 synth("the next whole dump is taken and sent back once", "patch A13")},
                {});
}

// F9 with files that hold no whole patch: the open error as for a missing
// file, and the patch on the screen stays; a bank loads its first patch and
// a .syx of one patch send loads as a patch.
TEST_F(Journeys, F9RefusesFilesWithoutAWholePatch) {
    std::vector<std::uint8_t> bank = bank_file("A14");
    for (const char* p : {"A15", "A16"}) {
        std::vector<std::uint8_t> more = bank_file(p);
        bank.insert(bank.end(), more.begin(), more.end());
    }
    std::vector<std::uint8_t> send = bank_file("A17");
    send[2] = 0x31;
    send[3] = 0x04;
    std::vector<std::uint8_t> high = bank_file("A18");
    high[9] = 0x85;
    JourneyOptions o;
    o.files = {{"SHORT.jno", std::vector<std::uint8_t>(bank.begin(), bank.begin() + 10)},
               {"EMPTY.jno", {}},
               {"TEXT.jno", {'A', '1', '1', ' ', 'B', 'R', 'A', 'S', 'S', '\n'}},
               {"FF.jno", std::vector<std::uint8_t>(24, 0xFF)},
               {"HIGH.jno", high},
               {"BANK.jno", bank},
               {"SEND.jno", send}};
    std::vector<Step> steps = {keys("start", {"space"}), synth("patch button A11", "patch A11")};
    for (const char* name : {"short", "empty", "text", "ff", "high"}) {
        steps.push_back(keys(std::string("F9 ") + name + ": the open error",
                             with({"F9"}, with(typed(name), {"Return"}))));
        steps.push_back(keys("a key: the patch screen as it was", {"space"}));
    }
    steps.push_back(
        keys("a bank loads its first patch", with({"F9"}, with(typed("bank"), {"Return"}))));
    steps.push_back(keys("a patch send loads", with({"F9"}, with(typed("send"), {"Return"}))));
    run_journey(steps, o);
}

// F10 under a name whose file exists in other letter case, and the Ctrl keys
// in the prompts: Ctrl+H is Backspace, Ctrl+[ is ESC.
TEST_F(Journeys, F10ReplacesAFileNamedOtherwiseOnlyInCaseUnderItsName) {
    JourneyOptions o;
    o.files = {{"strings.jno", bank_file("A15")}};
    Step replaced = keys("Y replaces strings.jno", {"y"});
    replaced.check = [](JourneyRun& run) -> ::testing::AssertionResult {
        std::vector<std::string> names; // the patch files, whatever their letter case
        for (const auto& e : std::filesystem::directory_iterator(run.dir.path())) {
            std::string n = e.path().filename().string();
            std::string lower = n;
            for (char& ch : lower)
                ch = char(std::tolower(static_cast<unsigned char>(ch)));
            if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".jno") == 0)
                names.push_back(n);
        }
        if (names != std::vector<std::string>{"strings.jno"})
            return ::testing::AssertionFailure()
                   << names.size() << " patch files, not strings.jno alone";
        return file_holds("strings.jno", bank_file("A16"))(run);
    };
    run_journey(
        {keys("start", {"space"}),
         keys("F9 finds strings.jno for STRINGS", with({"F9"}, with(typed("strings"), {"Return"}))),
         synth("patch button A16", "patch A16"),
         keys("F10 and a name with a typing error", with({"F10"}, typed("stringx"))),
         keys("Ctrl+H takes the last character back", {"ctrl+h"}),
         keys("the name", with(typed("s"), {"Return"})), replaced,
         keys("F10 and Ctrl+[ cancels the prompt", {"F10", "a", "ctrl+bracketleft"})},
        o);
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
    ASSERT_TRUE(slot_of("A11", a11));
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

// A library of patches named after junosim's bank, a few with tags and a
// mark, for both programs of a journey.
void fill_library(const std::string& path) {
    std::string error;
    auto lib = PatchLibrary::open(path, PatchLibrary::Access::read_write, error);
    ASSERT_TRUE(lib) << error;
    const char* const names[] = {"Warm Brass", "Glass Bell", "Slow Strings", "Brass Stab",
                                 "Sub Bass",   "Hollow Pad", "Bright Lead",  "Brassy Sweep"};
    for (int k = 0; k < 40; ++k) {
        const JunoPanel& p = juno_bank_patch(k);
        PatchBody body{};
        std::copy(p.slider.begin(), p.slider.end(), body.begin());
        body[16] = p.sw1;
        body[17] = p.sw2;
        PatchPlace place;
        place.file = "/journey/bank.syx";
        place.slot = k;
        PatchLibrary::Added added;
        std::string name = std::string(names[k % 8]) + " " + std::to_string(k / 8 + 1);
        ASSERT_TRUE(lib->add(body, place, name, true, added, error)) << error;
        if (k % 8 == 0) {
            ASSERT_TRUE(lib->add_tags(added.id, {"brass", "80s"}, error)) << error;
        }
    }
}

// A check on the real side: the library patch `id` is named `name` and
// marked (or not).
std::function<::testing::AssertionResult(JourneyRun&)> library_holds(PatchId id, std::string name,
                                                                     bool favourite) {
    return [id, name, favourite](JourneyRun& run) -> ::testing::AssertionResult {
        std::string error;
        auto lib =
            PatchLibrary::open(run.dir / "library.sqlite", PatchLibrary::Access::read_only, error);
        LibraryPatch p;
        if (!lib || !lib->get(id, p, error)) return ::testing::AssertionFailure() << error;
        if (p.name == name && p.favourite == favourite) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "patch " << id << " is '" << p.name << "'"
                                             << (p.favourite ? ", a favourite" : "");
    };
}

TEST_F(Journeys, TheLibraryScreenFindsNamesMarksAndBringsAPatchToTheSynthesizer) {
    JourneyOptions o;
    o.library = fill_library;
    int a21 = 0;
    ASSERT_TRUE(slot_of("A21", a21)); // the 9th patch of the bank: "Warm Brass 2"
    const JunoPanel& chosen = juno_bank_patch(a21);
    std::vector<std::uint8_t> want(chosen.slider.begin(), chosen.slider.end());
    want.push_back(chosen.sw1);
    want.push_back(chosen.sw2);
    Step named = keys("F10 names it", with({"F10", "BackSpace"}, with(typed("Horns"), {"Return"})));
    named.check = library_holds(9, "Warm Brass Horns", true);
    Step heard = synth("junosim's panel holds the patch sent", "panel");
    heard.check = panel_holds(want);
    run_journey({keys("start", {"space"}), synth("patch button A11", "patch A11"),
                 keys("Shift+F2 opens the library screen", {"shift+F2"}),
                 keys("Down and PgDn move the cursor", {"Down", "Down", "Next"}),
                 keys("ESC: the patch screen as it was", {"Escape"}),
                 keys("Shift+F2 opens it where it was left", {"shift+F2"}),
                 keys("typed words find", typed("warm")),
                 keys("Down to the second found, Ins marks it", {"Down", "Insert"}), named,
                 keys("Enter shows it on the patch screen and sends it", {"Return"}), heard,
                 keys("Shift+F2 and ESC again", {"shift+F2", "Escape"})},
                o);
}

TEST_F(Journeys, ALibraryThatCannotBeWrittenIsSaidInTheTitleAndTheEditorGoesOn) {
    JourneyOptions o;
    o.library = [](const std::string& path) { std::ofstream(path) << "not a database\n"; };
    Step saved = keys("Enter saves it; the title says the library was not written", {"Return"});
    saved.check = [](JourneyRun& run) -> ::testing::AssertionResult {
        ::testing::AssertionResult said = title_says("patch library not written")(run);
        if (!said) return said;
        return file_holds("PIANO1.jno", patch_file(std::vector<std::uint8_t>(16, 0), 0, 0))(run);
    };
    // No patch arrives: the recorder of received patches has nothing to complain of.
    run_journey(
        {keys("start", {"space"}), keys("F10 and a name", with({"F10"}, typed("piano1"))), saved,
         keys("F9 loads it back, shown and sent", with({"F9"}, with(typed("piano1"), {"Return"})))},
        o);
}

} // namespace
} // namespace tw::test
