// Shift+F6 and `tonewright play` heard on the synthesizer: the real editor in
// its window (or the command) with junosim on a pseudo-terminal, and what
// junosim received, byte for byte. The notes end after their hold, or at
// once on ESC, a signal, or a line that hangs up (when it is back).
#include "tests/support/e2e_journey.h"
#include "tests/support/e2e_process.h"
#include "tests/support/patch_files.h"
#include "tests/support/transport_junosim.h"

#include <csignal>
#include <sys/wait.h>

#include <fstream>
#include <string>

namespace tw::test {
namespace {

constexpr Millis WAIT = 15s;

// junosim's first patch, A11, as the editor sends it back on channel 1 once shown.
const MidiMessage NOTE_ON_C3 = {0x90, 0x30, 0x64}, NOTE_ON_E3 = {0x90, 0x34, 0x64},
                  NOTE_ON_G3 = {0x90, 0x37, 0x64};
const MidiMessage NOTE_OFF_C3 = {0x90, 0x30, 0x00}, NOTE_OFF_E3 = {0x90, 0x34, 0x00},
                  NOTE_OFF_G3 = {0x90, 0x37, 0x00};
const MidiMessage ALL_NOTES_OFF = {0xB0, 0x7B, 0x00};

// The channel messages junosim received, in order (patch sends left out).
std::vector<MidiMessage> notes_received(const Junosim& j) {
    std::vector<MidiMessage> out;
    for (const MidiMessage& m : j.received())
        if (!m.empty() && m[0] != 0xF0) out.push_back(m);
    return out;
}

bool sends_received(const Junosim& j) {
    for (const MidiMessage& m : j.received())
        if (m.size() == 24 && m[0] == 0xF0 && m[2] == 0x31) return true;
    return false;
}

struct Ending {
    const char* name;
    int hold_ms;
    // Done once the notes were heard; empty: the hold runs out.
    std::function<void(WindowEditor&, Junosim&)> act;
    std::vector<MidiMessage> offs; // what follows the three note-ons
};

void PrintTo(const Ending& e, std::ostream* os) {
    *os << e.name;
}

class AuditionHeard : public DisplayTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(AuditionHeard, OnTheSynthesizer) {
    const Ending& e = GetParam();
    std::string error;
    const std::string link = dir.path() + "/juno-line";
    Junosim synth;
    ASSERT_TRUE(synth.start(dir.path(), "junosim", "--pty", link, {}, error)) << error;
    WindowEditor editor;
    ASSERT_TRUE(start_editor(editor,
                             {"--midi", "raw:" + link, "--printer", "none", "--no-library",
                              "--audition", "C3 E3 G3/" + std::to_string(e.hold_ms)},
                             {}, error))
        << error;
    ASSERT_TRUE(editor.keys({"space", "shift+F6"}));
    ASSERT_TRUE(poll_until([&] { return notes_received(synth).size() >= 3; }, WAIT))
        << "no notes: " << synth.received().size() << " messages";
    EXPECT_TRUE(sends_received(synth)) << "the patch is sent first";
    if (e.act) e.act(editor, synth);
    const std::vector<MidiMessage> want = [&] {
        std::vector<MidiMessage> w = {NOTE_ON_C3, NOTE_ON_E3, NOTE_ON_G3};
        w.insert(w.end(), e.offs.begin(), e.offs.end());
        return w;
    }();
    EXPECT_TRUE(poll_until([&] { return notes_received(synth).size() >= want.size(); }, WAIT));
    std::vector<MidiMessage> got = notes_received(synth);
    EXPECT_EQ(got, want);
    // F1 ends it: the key's release may find the window gone already.
    if (editor.child().running()) editor.keys({"F1"});
    std::optional<int> status = editor.child().wait_exit(WAIT);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe_status(*status);
    EXPECT_EQ(notes_received(synth), want) << "nothing more at the end";
}

const Ending endings[] = {
    {"TheHoldRunsOut", 800, {}, {NOTE_OFF_C3, NOTE_OFF_E3, NOTE_OFF_G3}},
    {"Esc",
     30000,
     [](WindowEditor& ed, Junosim&) { ASSERT_TRUE(ed.keys({"Escape"})); },
     {NOTE_OFF_C3, NOTE_OFF_E3, NOTE_OFF_G3, ALL_NOTES_OFF}},
    {"Sigterm",
     30000,
     [](WindowEditor& ed, Junosim&) { ed.child().signal(SIGTERM); },
     {NOTE_OFF_C3, NOTE_OFF_E3, NOTE_OFF_G3, ALL_NOTES_OFF}},
    {"TheLineHangsUpAndComesBack",
     30000,
     [](WindowEditor&, Junosim& j) { ASSERT_TRUE(j.command("hangup 1500")); },
     {NOTE_OFF_C3, NOTE_OFF_E3, NOTE_OFF_G3, ALL_NOTES_OFF}},
};

INSTANTIATE_TEST_SUITE_P(Audition, AuditionHeard, ::testing::ValuesIn(endings),
                         [](const auto& info) { return std::string(info.param.name); });

// tonewright play: the patch, then the notes of --notes, then the end; a
// signal in the hold ends the notes at once.
TEST(PlayCommand, SendsThePatchThenPlaysTheNotesAndASignalEndsThem) {
    TempDir dir("tw-play");
    std::string error;
    Junosim synth;
    ASSERT_TRUE(synth.start(dir.path(), "junosim", "--pty", "", {}, error)) << error;
    const std::string patch = dir.path() + "/BRASS.jno";
    {
        std::ofstream f(patch, std::ios::binary);
        const MidiMessage dump = {0xF0, 0x41, 0x30, 0x00, 0x00, 1,  2,  3,  4,  5,    6,    7,
                                  8,    9,    10,   11,   12,   13, 14, 15, 16, 0x51, 0x18, 0xF7};
        f.write(reinterpret_cast<const char*>(dump.data()), std::streamsize(dump.size()));
    }
    const std::string program = std::string(TW_BINARY_DIR) + "/tonewright";
    Ran ran = run_program({program, "play", patch, "--midi", "raw:" + synth.port(), "--notes",
                           "C2 G2/300", "--channel", "3"},
                          WAIT, {{"XDG_CONFIG_HOME", dir.path()}});
    ASSERT_TRUE(ran.ok()) << describe_status(ran.status) << ran.err;
    const MidiMessage sent = {0xF0, 0x41, 0x31, 0x02, 0x00, 1,  2,  3,  4,  5,    6,    7,
                              8,    9,    10,   11,   12,   13, 14, 15, 16, 0x51, 0x18, 0xF7};
    const std::vector<MidiMessage> played = {
        sent, {0x92, 0x24, 0x64}, {0x92, 0x2B, 0x64}, {0x92, 0x24, 0x00}, {0x92, 0x2B, 0x00}};
    ASSERT_TRUE(poll_until([&] { return synth.received().size() >= played.size(); }, WAIT));
    EXPECT_EQ(synth.received(), played);

    Child play;
    ChildOptions o;
    o.argv = {program, "play", patch, "--midi", "raw:" + synth.port(), "--notes", "A4/30000"};
    o.env = {{"XDG_CONFIG_HOME", dir.path()}};
    ASSERT_TRUE(play.start(o, error)) << error;
    ASSERT_TRUE(poll_until([&] { return synth.received().size() >= played.size() + 2; }, WAIT));
    play.signal(SIGINT);
    std::optional<int> status = play.wait_exit(WAIT);
    ASSERT_TRUE(status.has_value()) << "a signal ends it";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe_status(*status);
    ASSERT_TRUE(poll_until([&] { return synth.received().size() >= played.size() + 4; }, WAIT));
    const std::vector<MidiMessage> got = synth.received();
    const std::vector<MidiMessage> tail(got.begin() + long(played.size()) + 1, got.end());
    EXPECT_EQ(tail, (std::vector<MidiMessage>{
                        {0x90, 0x45, 0x64}, {0x90, 0x45, 0x00}, {0xB0, 0x7B, 0x00}}));
}

} // namespace
} // namespace tw::test
