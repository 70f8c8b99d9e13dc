// The simulated synthesizer heard: the real editor with --midi sim in its
// window, SDL's file audio driver standing for the sound card. A patch
// arrives from the simulation, Shift+F6 plays the audition notes, and the
// file holds them: sound from the device's start (it opens with the first
// note) through the hold, then silence, and the device paused after two
// seconds of it (the file stops growing). A note held on a MIDI keyboard
// changes as the editing keys change the patch. And the same audition with
// the sound on JACK, recorded from the editor's JACK client, also while a
// MIDI keyboard on JACK plays it.
#include "tests/support/e2e_jack.h"
#include "tests/support/e2e_journey.h"
#include "tests/support/e2e_process.h"
#include "tests/support/e2e_sound.h"
#include "tests/support/sound_measures.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

namespace tw::test {
namespace {

constexpr int RATE = 48000;
constexpr int HOLD_MS = 600;

double rms(const std::vector<float>& s, double from_s, double to_s) {
    const std::size_t a = std::size_t(from_s * RATE),
                      b = std::min(s.size(), std::size_t(to_s * RATE));
    if (b <= a) return -1;
    double sum = 0;
    for (std::size_t k = a; k < b; ++k)
        sum += double(s[k]) * s[k];
    return std::sqrt(sum / double(b - a));
}

// Past the intro, the patch the simulation sends a second after start-up on
// the screen (or the one a patch button pressed by `press` sends).
::testing::AssertionResult patch_from_the_simulation(WindowEditor& editor,
                                                     const std::function<void()>& press = {}) {
    std::string error;
    if (!editor.keys({"space"})) return ::testing::AssertionFailure() << "no keys";
    // Its patch is on the screen once a picture shows a name there.
    Page blank, shown;
    if (!editor.screenshot(blank, error)) return ::testing::AssertionFailure() << error;
    if (press) press();
    if (!poll_until([&] { return editor.screenshot(shown, error) && shown != blank; }, 15s, 100ms))
        return ::testing::AssertionFailure() << "no patch arrived from the simulation";
    // Pictures taken while the patch screen is still being drawn may differ
    // too: the patch is shown for certain a moment after the simulation's
    // second (an all-zero record would play nothing).
    std::this_thread::sleep_for(2s);
    return ::testing::AssertionSuccess();
}

using VoiceHeard = DisplayTest;

TEST_F(VoiceHeard, TheAuditionOfASimulatedPatchIsInTheSoundFile) {
    std::string error;
    const std::string file = dir.path() + "/sound.raw";
    WindowEditor editor;
    ASSERT_TRUE(start_editor(editor,
                             {"--midi", "sim", "--printer", "none", "--no-library", "--audition",
                              "C3 E3 G3/" + std::to_string(HOLD_MS)},
                             {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", file}}, error))
        << error;
    ASSERT_TRUE(patch_from_the_simulation(editor));
    EXPECT_FALSE(std::filesystem::exists(file)) << "no sound device before the first note";
    ASSERT_TRUE(editor.keys({"shift+F6"}));
    // The hold, the patch's release and two seconds of silence, and a moment:
    // then the device has paused, and the file no longer grows.
    std::this_thread::sleep_for(Millis(HOLD_MS + 4000));
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    ASSERT_FALSE(ec) << "the first note opened the device";
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(std::filesystem::file_size(file, ec), size) << "the device paused";
    editor.keys({"F1"});
    ASSERT_TRUE(editor.child().wait_exit(15s).has_value());
    const std::vector<float> s = left_side(file);
    const double seconds = double(s.size()) / RATE;
    ASSERT_GT(seconds, 2.0 + HOLD_MS / 1000.0) << "two seconds of silence before the pause";
    SCOPED_TRACE("the file holds " + std::to_string(seconds) + " s");
    EXPECT_LT(seconds, 6.0) << "paused after two seconds of silence, not later";
    const double hold = HOLD_MS / 1000.0;
    for (double t = 0; t + 0.1 <= hold - 0.05; t += 0.1)
        EXPECT_GT(rms(s, t, t + 0.1), 0.002) << "the notes sound at " << t << " s";
    EXPECT_LT(rms(s, seconds - 1.5, seconds), 1e-5) << "silence after the release";
    // The sound ends after the hold: the last sample above the floor lies
    // between the note-offs and the end of the release.
    std::size_t last = 0;
    for (std::size_t k = 0; k < s.size(); ++k)
        if (std::fabs(s[k]) > 1e-3) last = k;
    EXPECT_GE(double(last) / RATE, hold - 0.05);
    EXPECT_LT(double(last) / RATE, seconds - 1.9);
}

// tonewright play --midi sim: the simulated synthesizer takes the patch and
// plays the notes through its voice, and the command ends after the release.
TEST(PlayHeard, TheSimulationPlaysThePatchSentToIt) {
    TempDir dir("tw-play-heard");
    const std::string patch = dir.path() + "/BRASS.jno";
    const std::string file = dir.path() + "/sound.raw";
    {
        // Sawtooth at 8', the filter open, the VCA at its top, a short release.
        const std::vector<std::uint8_t> dump = {0xF0, 0x41, 0x30, 0x00, 0x00, 0,    0,    0,
                                                0,    0,    127,  0,    0,    0,    0,    127,
                                                0,    0,    127,  20,   0,    0x12, 0x18, 0xF7};
        std::ofstream f(patch, std::ios::binary);
        f.write(reinterpret_cast<const char*>(dump.data()), std::streamsize(dump.size()));
    }
    Ran ran = run_program({std::string(TW_BINARY_DIR) + "/tonewright", "play", patch, "--midi",
                           "sim", "--notes", "A3 E4/" + std::to_string(HOLD_MS)},
                          30s,
                          {{"XDG_CONFIG_HOME", dir.path()},
                           {"SDL_AUDIODRIVER", "disk"},
                           {"SDL_DISKAUDIOFILE", file}});
    ASSERT_TRUE(ran.ok()) << describe_status(ran.status) << ran.err;
    const std::vector<float> s = left_side(file);
    const double hold = HOLD_MS / 1000.0;
    ASSERT_GT(double(s.size()) / RATE, hold) << "the file holds the hold at least";
    for (double t = 0; t + 0.1 <= hold - 0.05; t += 0.1)
        EXPECT_GT(rms(s, t, t + 0.1), 0.002) << "the notes sound at " << t << " s";
}

TEST_F(VoiceHeard, WithoutAnAudioDeviceItIsSaidOnceAndTheEditorGoesOn) {
    std::string error;
    WindowEditor editor;
    ASSERT_TRUE(start_editor(
        editor, {"--midi", "sim", "--printer", "none", "--no-library", "--audition", "C3/200"},
        {{"SDL_AUDIODRIVER", "no-such-driver"}}, error))
        << error;
    ASSERT_TRUE(editor.keys({"space", "shift+F6"}));
    EXPECT_TRUE(poll_until(
        [&] { return editor.title().find("no audio device") != std::string::npos; }, 15s))
        << "the title reads '" << editor.title() << "'";
    ASSERT_TRUE(editor.keys({"shift+F6", "shift+F6"}));
    Page page;
    ASSERT_TRUE(editor.screenshot(page, error)) << error; // the keys were taken
    editor.keys({"F1"});
    std::optional<int> status = editor.child().wait_exit(15s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe_status(*status);
    const std::string err = without_alsa_noise(editor.errors());
    std::size_t said = 0;
    for (std::size_t at = err.find("no audio device"); at != std::string::npos;
         at = err.find("no audio device", at + 1))
        ++said;
    EXPECT_EQ(said, 1u) << err;
}

// A note held on a MIDI keyboard (--keyboard raw:PTY) while an editing key
// changes the patch: the sound changes at once, within a buffer or two of
// the key, and the note is not struck again.
struct HeldNoteEdit {
    const char* name;
    const char* what;
    int row; // the patch screen's parameter row the key changes
    const char* key;
    int parameter; // the parameter it changes (a switch row's: its switch byte)
    // After the key against before it: the level's ratio lies between these,
    // and the sound's mean frequency (its spectral centroid, second moment)
    // at most `brighter` times what it was.
    double level_low, level_high, brighter;
};

const HeldNoteEdit held_note_edits[] = {
    {"CutoffToItsLowest", "the VCF cutoff to its lowest", 5, "Home", 5, 0.0, 0.3, 0.25},
    {"VcaLevelToItsLowest", "the VCA level to its lowest (-20 dB)", 10, "Home", 10, 0.08, 0.125,
     1.2},
    {"SawtoothOff", "the sawtooth off, no other source", 17, "Home", 16, 0.0, 0.001, 1e9},
};

// A patch that sounds the same whatever the simulation sent: the sawtooth
// alone, the filter open and still, the VCA as a gate at its top, no chorus.
const std::pair<int, const char*> known_patch[] = {
    {2, "Home"}, {4, "Home"},  {5, "End"},   {6, "Home"}, {7, "Home"},  {8, "Home"}, {9, "Home"},
    {10, "End"}, {15, "Home"}, {16, "Home"}, {17, "End"}, {18, "Home"}, {21, "End"},
};

constexpr int BUFFER = 256; // the device's buffer, frames

// Down as often as it takes from row `from` to row `to` (the rows wrap round).
void move_to(std::vector<std::string>& keys, int& from, int to) {
    for (; from != to; from = (from + 1) % 24)
        keys.push_back("Down");
}

// The keys that go to each row in turn, from row `row`, and press its key there.
template <std::size_t N>
void set_rows(std::vector<std::string>& keys, int& row,
              const std::pair<int, const char*> (&rows)[N]) {
    for (const auto& [r, key] : rows) {
        move_to(keys, row, r);
        keys.push_back(key);
    }
}

double mean_square(const std::vector<float>& s, std::size_t a, std::size_t b, bool slope) {
    double sum = 0;
    for (std::size_t k = std::max<std::size_t>(a, 1); k < b && k < s.size(); ++k) {
        const double v = slope ? double(s[k]) - s[k - 1] : double(s[k]);
        sum += v * v;
    }
    return b > a ? sum / double(b - a) : 0;
}

// What TW_TRACE_AUDIO printed: each note-on (change -1) and parameter
// change, its hand-over, the pull that took it and that pull's frame.
struct Traced {
    int change = -1, value = 0;
    long long handed = 0, pulled = 0, frame = 0;
};

std::vector<Traced> audio_trace(const std::string& err) {
    std::vector<Traced> got;
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line)) {
        Traced t;
        if (std::sscanf(line.c_str(), "audio: note handed %lld ns, pulled %lld ns, frame %lld",
                        &t.handed, &t.pulled, &t.frame) == 3 ||
            std::sscanf(line.c_str(),
                        "audio: change %d to %d handed %lld ns, pulled %lld ns, frame %lld",
                        &t.change, &t.value, &t.handed, &t.pulled, &t.frame) == 5)
            got.push_back(t);
    }
    return got;
}

// The steady clock as the editor's trace reads it (CLOCK_MONOTONIC, ns).
long long ns_of(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

class HeldNoteEdited : public DisplayTest, public ::testing::WithParamInterface<HeldNoteEdit> {};

TEST_P(HeldNoteEdited, TheSoundChangesAtOnce) {
    const HeldNoteEdit& c = GetParam();
    std::string error;
    const std::string file = dir.path() + "/sound.raw";
    RawLine keyboard;
    ASSERT_TRUE(keyboard.opened());
    WindowEditor editor;
    ASSERT_TRUE(start_editor(
        editor,
        {"--midi", "sim", "--printer", "none", "--no-library", "--keyboard",
         "raw:" + keyboard.name},
        {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", file}, {"TW_TRACE_AUDIO", "1"}}, error))
        << error;
    ASSERT_TRUE(patch_from_the_simulation(editor));
    std::vector<std::string> keys;
    int row = 0;
    set_rows(keys, row, known_patch);
    move_to(keys, row, c.row);
    ASSERT_TRUE(editor.keys(keys));
    std::this_thread::sleep_for(500ms); // the changes reach the simulation's panel
    EXPECT_FALSE(std::filesystem::exists(file)) << "no sound device before the first note";

    const std::uint8_t on[3] = {0x90, 69, 100}, off[3] = {0x80, 69, 0}; // A4
    ASSERT_EQ(write(keyboard.master, on, 3), 3);
    std::this_thread::sleep_for(600ms);
    const auto pressed = std::chrono::steady_clock::now();
    ASSERT_TRUE(editor.keys({c.key}));
    const auto sent = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(600ms);
    ASSERT_EQ(write(keyboard.master, off, 3), 3);
    std::this_thread::sleep_for(300ms);
    editor.keys({"F1"});
    ASSERT_TRUE(editor.child().wait_exit(15s).has_value());

    // The trace: the note and the change, each with the place in the file of
    // the buffer that took it (the file begins with the device, opened by
    // the note).
    std::vector<Traced> notes, changes;
    for (const Traced& t : audio_trace(editor.errors()))
        (t.change < 0 ? notes : changes).push_back(t);
    ASSERT_EQ(notes.size(), 1u) << "the held note, struck once";
    ASSERT_EQ(changes.size(), 1u) << "the key's change, the one after the note" << editor.errors();
    const Traced& change = changes[0];
    EXPECT_EQ(change.change, c.parameter);
    const std::vector<float> s = left_side(file);
    // The note's first sound shows where the output's frames begin in the
    // file: after the whole buffers SDL wrote before its first pull.
    std::size_t start = 0;
    while (start < s.size() && std::fabs(s[start]) < 1e-4)
        ++start;
    ASSERT_LT(start, std::size_t(RATE / 10)) << "the held note is in the file";
    const std::size_t offset =
        (start - std::min<std::size_t>(start, std::size_t(notes[0].frame))) / BUFFER * BUFFER;
    const std::size_t took = offset + std::size_t(change.frame);
    ASSERT_GT(s.size(), took + std::size_t(RATE / 2)) << "the file holds the note after the key";
    ASSERT_GT(took, std::size_t(RATE / 2)) << "the key came half a second into the note";
    const std::size_t b0 = took - std::size_t(RATE / 2), b1 = took - std::size_t(RATE / 20);
    const std::size_t a0 = took + std::size_t(RATE / 5), a1 = took + std::size_t(RATE / 2);
    const double before = mean_square(s, b0, b1, false), after = mean_square(s, a0, a1, false);
    ASSERT_GT(std::sqrt(before), 0.01) << "the note sounds before the key";
    const double level = std::sqrt(after / before);
    EXPECT_GE(level, c.level_low) << c.what;
    EXPECT_LE(level, c.level_high) << c.what;
    if (after > 1e-12) {
        const double centroid_before = std::sqrt(mean_square(s, b0, b1, true) / before);
        const double centroid_after = std::sqrt(mean_square(s, a0, a1, true) / after);
        EXPECT_LE(centroid_after, centroid_before * c.brighter) << c.what;
    }
    // Where it changed: the first stretch of a buffer whose level is under
    // half of what it was. It lies in the buffer that took the change or
    // the next, not earlier.
    std::size_t changed = b1;
    while (changed + BUFFER < s.size() &&
           mean_square(s, changed, changed + BUFFER, false) > before / 4)
        changed += BUFFER / 16;
    const double buffers = (double(changed) - double(took)) / BUFFER;
    std::string levels;
    for (std::size_t k = took - 2 * BUFFER; k < took + 4 * BUFFER; k += BUFFER / 4)
        levels += std::to_string(std::sqrt(mean_square(s, k, k + BUFFER, false) / before)) + " ";
    SCOPED_TRACE("levels by quarter buffers from two before the change: " + levels);
    // (A stretch a quarter into the buffer before holds too little of it.)
    EXPECT_GT(buffers, -0.3) << "not before the buffer that took the change";
    EXPECT_LE(buffers, 2.0) << "within a buffer or two of the key";
    auto ms = [](std::int64_t ns) { return double(ns) / 1e6; };
    std::printf("%s: key sent -> the sound has it %.1f ms (xdotool's run %.1f ms), -> the buffer "
                "that took it %.1f ms; heard changed %.2f buffers after that buffer's start "
                "(the file's first %zu frames before the output's)\n",
                c.what, ms(change.handed - ns_of(pressed)), ms(ns_of(sent) - ns_of(pressed)),
                ms(change.pulled - change.handed), buffers, offset);
}

INSTANTIATE_TEST_SUITE_P(EditingKeys, HeldNoteEdited, ::testing::ValuesIn(held_note_edits),
                         [](const auto& info) { return std::string(info.param.name); });

// The voice's JACK tests: a JACK server of the test's own, and the steps
// they share.
class VoiceOnJackServer : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const std::string why = jack_recording_unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
        std::string error;
        ASSERT_TRUE(jack.start(error)) << error;
        env = jack.env();
    }
    std::string connections() const { return jack_connections(env); }
    // Shift+F6, and a second of what the voice then plays recorded from its
    // left port into `wav`, within the audition's hold of `hold_ms`; `said`:
    // what the voice's program said, should it not come.
    void record_audition(WindowEditor& editor, const std::string& wav, int hold_ms,
                         const std::function<std::string()>& said) {
        const auto pressed = std::chrono::steady_clock::now();
        ASSERT_TRUE(editor.keys({"shift+F6"}));
        ASSERT_TRUE(poll_until([&] { return voice_on_playback(connections()); }, 10s))
            << connections() << said();
        Ran rec = record_voice_left(wav, env);
        EXPECT_TRUE(rec.ended) << rec.err;
        EXPECT_LT(std::chrono::steady_clock::now() - pressed, Millis(hold_ms))
            << "recorded within the hold (a slow machine: the notes may have ended)";
    }
    // The editor ended by F1 (`sig` 0) or a signal: it ends in time, with status 0.
    static void end_editor(WindowEditor& editor, int sig) {
        if (sig == 0)
            editor.keys({"F1"});
        else
            editor.child().signal(sig);
        std::optional<int> status = editor.child().wait_exit(15s);
        ASSERT_TRUE(status.has_value()) << "the editor ends";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe_status(*status);
    }
    PrivateJack jack;
    std::vector<std::pair<std::string, std::string>> env;
};

// The same audition through the whole editor with its sound on JACK
// (--audio jack) on a JACK server of the test's own: the first note makes
// the client TONEWRIGHT-voice, its ports connected to the server's playback,
// jack_rec hears the notes on its left port, and after the silence it leaves
// the server's cycle.
TEST_F(VoiceOnJackServer, TheAuditionIsHeardOnJack) {
    std::string error;
    const std::string wav = dir.path() + "/left.wav";
    constexpr int HOLD = 4000; // ms: time to see the client and record a second
    WindowEditor editor;
    ASSERT_TRUE(start_editor(editor,
                             {"--midi", "sim", "--audio", "jack", "--printer", "none",
                              "--no-library", "--audition", "C3 E3 G3/" + std::to_string(HOLD)},
                             env, error))
        << error;
    ASSERT_TRUE(patch_from_the_simulation(editor));
    EXPECT_EQ(connections().find("TONEWRIGHT-voice"), std::string::npos)
        << "no client before the first note";
    ASSERT_NO_FATAL_FAILURE(record_audition(editor, wav, HOLD, [&] { return editor.errors(); }));
    // The hold, the release, two seconds of silence: the client has left the
    // cycle, its ports connected no more.
    EXPECT_TRUE(poll_until([&] { return !voice_connected(connections()); }, Millis(HOLD + 15000)))
        << connections();
    ASSERT_NO_FATAL_FAILURE(end_editor(editor, 0));
    EXPECT_EQ(editor.errors().find("no audio device"), std::string::npos) << editor.errors();
    const Recording heard = read_recording(wav);
    ASSERT_TRUE(heard.read) << "jack_rec wrote nothing: " << heard.error;
    ASSERT_GE(heard.info.frames, RATE / 2) << "a second recorded";
    // Every tenth of a second of the recording sounds: the notes were held
    // throughout it.
    const std::vector<float>& left = heard.samples;
    for (double t = 0; t + 0.1 <= double(heard.info.frames) / heard.info.samplerate; t += 0.1)
        EXPECT_GT(rms(left, t, t + 0.1), 0.002) << "the notes sound at " << t << " s";
}

// The known patch at 8' (A4 is 440 Hz), the HP filter flat.
const std::pair<int, const char*> at_eight_feet[] = {
    {19, "Home"}, {19, "Right"}, {20, "Home"}, {20, "Right"}};

// The keys that set the known patch at 8' on the editor's record, and F6,
// which sends it.
std::vector<std::string> known_patch_sent() {
    std::vector<std::string> keys;
    int row = 0;
    set_rows(keys, row, known_patch);
    set_rows(keys, row, at_eight_feet);
    keys.push_back("F6");
    return keys;
}

// What a recording of the voice's left port holds: its length, the level of
// its quietest tenth of a second and the frequency of its strongest partial.
struct VoiceHeardOnJack {
    double seconds = 0, quietest_rms = 0, hz = 0;
};

VoiceHeardOnJack measured(const Recording& r) {
    VoiceHeardOnJack m;
    const std::size_t channels = std::size_t(std::max(r.info.channels, 1));
    std::vector<float> left;
    for (std::size_t k = 0; k < r.samples.size(); k += channels)
        left.push_back(r.samples[k]);
    const double rate = r.info.samplerate > 0 ? r.info.samplerate : RATE;
    m.seconds = double(left.size()) / rate;
    const std::vector<double> levels = rms_track(left, std::size_t(rate / 10));
    m.quietest_rms = levels.empty() ? 0 : *std::min_element(levels.begin(), levels.end());
    constexpr std::size_t N = 32768;
    const std::size_t from = std::size_t(rate / 10);
    if (left.size() >= from + N) m.hz = spectrum_of(left, from, N, rate, 2 * N).peak_hz(50, 4000);
    return m;
}

// A note recorded from the voice's left port, and the pitch it was played at.
struct NoteHeard {
    const char* what;
    std::string wav;
    double hz;
};

// Each note sounds throughout its recording, at its pitch; one voice each
// of one patch, the filter open and not following the key, so at one level
// (a note struck twice, or a patch not taken, differs).
void expect_heard(const std::vector<NoteHeard>& notes, const char* audio) {
    std::vector<double> levels;
    for (const NoteHeard& n : notes) {
        SCOPED_TRACE(n.what);
        const Recording r = read_recording(n.wav);
        ASSERT_TRUE(r.read) << "jack_rec wrote nothing: " << r.error;
        const VoiceHeardOnJack m = measured(r);
        const double level = db(m.quietest_rms + 1e-12);
        std::printf("%s (--audio %s): %.2f s recorded, quietest tenth %.1f dBFS, %.2f Hz "
                    "(%+.2f cents)\n",
                    n.what, audio, m.seconds, level, m.hz, m.hz > 0 ? cents(m.hz, n.hz) : 0.0);
        ASSERT_GE(m.seconds, 0.9) << "a second recorded";
        EXPECT_GT(m.quietest_rms, 0.01) << "the note sounds throughout the recording";
        ASSERT_GT(m.hz, 0);
        EXPECT_LT(std::fabs(cents(m.hz, n.hz)), 5.0) << m.hz << " Hz";
        if (!levels.empty()) {
            EXPECT_NEAR(level, levels.front(), 1.0) << "dBFS";
        }
        levels.push_back(level);
    }
}

// SDL's file driver standing ready in a program's environment: the voice
// must not use it when it is to be on JACK (the file must not appear).
std::vector<std::pair<std::string, std::string>>
with_sdl_file(std::vector<std::pair<std::string, std::string>> env, const std::string& file) {
    env.insert(env.end(), {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", file}});
    return env;
}

// A MIDI keyboard on JACK (--keyboard on junosim's virtual port pair, junosim
// playing the keyboard) and the simulation's voice on JACK, both clients of
// the editor on one server at once: --audio jack, and auto, which takes JACK
// because the keyboard's port is a JACK port. A known patch is set and sent,
// a keyboard note and then Shift+F6's audition are recorded from the voice's
// left port at their level and pitch, and the editor, ended by F1 or
// SIGTERM, leaves neither client on the server.
struct KeyboardOnJackCase {
    const char* name;
    const char* audio; // --audio
    int ending;        // the signal that ends the editor; 0: F1
};

const KeyboardOnJackCase keyboard_on_jack_cases[] = {
    {"AudioJackEndedByF1", "jack", 0},
    {"AudioAutoEndedBySigterm", "auto", SIGTERM},
};

void PrintTo(const KeyboardOnJackCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyboardOnJack : public VoiceOnJackServer,
                       public ::testing::WithParamInterface<KeyboardOnJackCase> {};

TEST_P(KeyboardOnJack, ItsNotesAndTheAuditionAreHeardAndBothClientsEndWithTheEditor) {
    const KeyboardOnJackCase& c = GetParam();
    std::string error;
    Junosim keyboard;
    ASSERT_TRUE(keyboard.start(dir.path(), "keyboard", "--virtual", "", env, error)) << error;
    ASSERT_EQ(keyboard.port(), "virtual JUNOSIM (JACK)");
    const std::string sdl_file = dir.path() + "/sdl.raw";
    constexpr int HOLD = 3000; // ms: time to record a second of the audition
    WindowEditor editor;
    ASSERT_TRUE(
        start_editor(editor,
                     {"--midi", "sim", "--audio", c.audio, "--keyboard", "JUNOSIM", "--printer",
                      "none", "--no-library", "--audition", "A4/" + std::to_string(HOLD)},
                     with_sdl_file(env, sdl_file), error))
        << error;
    const std::string keyboard_in = "TONEWRIGHT-keyboard:in", voice = "TONEWRIGHT-voice";
    EXPECT_TRUE(
        poll_until([&] { return ports_connected(connections(), keyboard_in, "JUNOSIM:out"); }, 10s))
        << connections() << editor.errors();
    ASSERT_TRUE(patch_from_the_simulation(editor));
    EXPECT_FALSE(client_listed(connections(), voice)) << "no voice client before the first note";
    ASSERT_TRUE(editor.keys(known_patch_sent()));
    std::this_thread::sleep_for(500ms); // the patch reaches the simulation's panel

    // A3 held on the keyboard: the voice's client comes, and the keyboard's stays.
    const std::string note_wav = dir.path() + "/note.wav", audition_wav = dir.path() + "/a4.wav";
    ASSERT_TRUE(keyboard.command("send 90 39 64"));
    ASSERT_TRUE(poll_until([&] { return voice_on_playback(connections()); }, 10s))
        << connections() << editor.errors();
    const std::string both = connections();
    EXPECT_TRUE(ports_connected(both, keyboard_in, "JUNOSIM:out")) << both;
    Ran rec = record_voice_left(note_wav, env);
    EXPECT_TRUE(rec.ended) << rec.err;
    ASSERT_TRUE(keyboard.command("send 80 39 00"));
    std::this_thread::sleep_for(100ms);

    // Shift+F6: the patch sent again and A4 held.
    ASSERT_NO_FATAL_FAILURE(
        record_audition(editor, audition_wav, HOLD, [&] { return editor.errors(); }));
    ASSERT_NO_FATAL_FAILURE(end_editor(editor, c.ending));
    const std::string after = connections();
    EXPECT_TRUE(client_listed(after, "JUNOSIM")) << "the server still answers:\n" << after;
    EXPECT_FALSE(client_listed(after, "TONEWRIGHT-keyboard")) << after;
    EXPECT_FALSE(client_listed(after, voice)) << after;
    EXPECT_FALSE(std::filesystem::exists(sdl_file)) << "the voice is on JACK, not SDL";
    EXPECT_EQ(editor.errors().find("no audio device"), std::string::npos) << editor.errors();
    expect_heard(
        {{"A3 from the keyboard", note_wav, 220.0}, {"A4 of the audition", audition_wav, 440.0}},
        c.audio);
}

INSTANTIATE_TEST_SUITE_P(VoiceOnJack, KeyboardOnJack, ::testing::ValuesIn(keyboard_on_jack_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The editor's MIDI on JACK (--midi virtual) and junosim on its port pair
// (--port, a JACK port whose name does not say JACK) with its voice on JACK
// by --audio auto: the patch set on the editor, sent by F6, and Shift+F6's
// note are heard from junosim's voice at their pitch. The editor's client is
// gone once it ends, and junosim's two (its MIDI and its voice) once it ends.
TEST_F(VoiceOnJackServer, JunosimOnTheEditorsJackPortSoundsTheAuditionOnJack) {
    std::string error;
    constexpr int HOLD = 3000; // ms: time to record a second of the audition
    WindowEditor editor;
    ASSERT_TRUE(start_editor(editor,
                             {"--midi", "virtual", "--printer", "none", "--no-library",
                              "--audition", "A4/" + std::to_string(HOLD)},
                             env, error))
        << error;
    ASSERT_TRUE(poll_until([&] { return client_listed(connections(), "TONEWRIGHT"); }, 10s))
        << connections() << editor.errors();
    const std::string sdl_file = dir.path() + "/sdl.raw";
    auto juno = std::make_unique<Junosim>();
    juno->audio = "auto";
    ASSERT_TRUE(juno->start(dir.path(), "junosim", "--port TONEWRIGHT", "",
                            with_sdl_file(env, sdl_file), error))
        << error;
    ASSERT_TRUE(poll_until(
        [&] { return ports_connected(connections(), "TONEWRIGHT:out", "JUNOSIM:in"); }, 10s))
        << connections();
    ASSERT_TRUE(patch_from_the_simulation(editor, [&] { juno->command("patch A11"); }));
    EXPECT_FALSE(client_listed(connections(), "TONEWRIGHT-voice"))
        << "no voice client before the first note";
    ASSERT_TRUE(editor.keys(known_patch_sent()));
    std::this_thread::sleep_for(500ms); // the patch reaches junosim's panel

    const std::string wav = dir.path() + "/a4.wav";
    ASSERT_NO_FATAL_FAILURE(record_audition(editor, wav, HOLD, [&] { return juno->errors(); }));
    ASSERT_NO_FATAL_FAILURE(end_editor(editor, 0));
    const std::string after = connections();
    EXPECT_FALSE(client_listed(after, "TONEWRIGHT")) << after;
    EXPECT_TRUE(client_listed(after, "JUNOSIM")) << after;
    juno.reset(); // its input ends
    const std::string ended = connections();
    EXPECT_FALSE(client_listed(ended, "JUNOSIM")) << ended;
    EXPECT_FALSE(client_listed(ended, "TONEWRIGHT-voice")) << ended;
    EXPECT_FALSE(std::filesystem::exists(sdl_file)) << "junosim's voice is on JACK, not SDL";
    expect_heard({{"A4 of the audition, from junosim", wav, 440.0}}, "auto");
}

} // namespace
} // namespace tw::test
