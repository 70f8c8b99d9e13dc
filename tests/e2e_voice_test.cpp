// The simulated synthesizer heard: the real editor with --midi sim in its
// window, SDL's file audio driver standing for the sound card. A patch
// arrives from the simulation, Shift+F6 plays the audition notes, and the
// file holds them: sound from the device's start (it opens with the first
// note) through the hold, then silence, and the device paused after two
// seconds of it (the file stops growing).
#include "tests/support/e2e_journey.h"
#include "tests/support/e2e_process.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace tw::test {
namespace {

constexpr int RATE = 48000;
constexpr int HOLD_MS = 600;

// The file's left side: SDL writes the samples as the device takes them,
// float stereo.
std::vector<float> left_side(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<float> all;
    float pair[2];
    while (f.read(reinterpret_cast<char*>(pair), sizeof pair))
        all.push_back(pair[0]);
    return all;
}

double rms(const std::vector<float>& s, double from_s, double to_s) {
    const std::size_t a = std::size_t(from_s * RATE), b = std::min(s.size(), std::size_t(to_s * RATE));
    if (b <= a) return -1;
    double sum = 0;
    for (std::size_t k = a; k < b; ++k)
        sum += double(s[k]) * s[k];
    return std::sqrt(sum / double(b - a));
}

using VoiceHeard = WindowTest;

TEST_F(VoiceHeard, TheAuditionOfASimulatedPatchIsInTheSoundFile) {
    std::string error;
    PrivateDisplay display;
    ASSERT_TRUE(display.start(error)) << error;
    TempDir dir("tw-voice");
    const std::string file = dir.path() + "/sound.raw";
    WindowEditor editor;
    ASSERT_TRUE(editor.start(display.name(), dir.path(),
                             {"--midi", "sim", "--printer", "none", "--no-library", "--audition",
                              "C3 E3 G3/" + std::to_string(HOLD_MS)},
                             {{"XDG_RUNTIME_DIR", dir.path()},
                              {"SDL_AUDIODRIVER", "disk"},
                              {"SDL_DISKAUDIOFILE", file}},
                             error))
        << error;
    ASSERT_TRUE(editor.keys({"space"}));
    // The simulation presses a patch button a second after start-up: its
    // patch is on the screen once a picture shows a name there.
    Page blank, shown;
    ASSERT_TRUE(editor.screenshot(blank, error)) << error;
    ASSERT_TRUE(poll_until(
        [&] { return editor.screenshot(shown, error) && shown != blank; }, 15s, 100ms))
        << "no patch arrived from the simulation";
    // Pictures taken while the patch screen is still being drawn may differ
    // too: the patch is shown for certain a moment after the simulation's
    // second (an all-zero record would play nothing).
    std::this_thread::sleep_for(2s);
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
        const std::vector<std::uint8_t> dump = {0xF0, 0x41, 0x30, 0x00, 0x00, 0, 0, 0, 0, 0, 127,
                                                0,    0,    0,    0,    127,  0, 0, 127, 20, 0,
                                                0x12, 0x18, 0xF7};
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
    PrivateDisplay display;
    ASSERT_TRUE(display.start(error)) << error;
    TempDir dir("tw-voice");
    WindowEditor editor;
    ASSERT_TRUE(editor.start(display.name(), dir.path(),
                             {"--midi", "sim", "--printer", "none", "--no-library", "--audition",
                              "C3/200"},
                             {{"XDG_RUNTIME_DIR", dir.path()}, {"SDL_AUDIODRIVER", "no-such-driver"}},
                             error))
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

} // namespace
} // namespace tw::test
