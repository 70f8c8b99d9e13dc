// The voice's output in the host: notes from a MIDI keyboard on a
// pseudo-terminal (--keyboard raw:PATH) reach the voice and are heard (SDL's
// file driver stands for the sound card), the device opens with the first
// note and pauses after two seconds of silence, and with no audio device it
// says so once and stays silent.
#include "host/audio/keyboard_input.h"
#include "host/audio/voice_output.h"
#include "sim/juno.h"
#include "tests/support/e2e_process.h"
#include "tests/support/e2e_sound.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tw {
namespace {

using namespace std::chrono_literals;

// SDL's audio driver chosen for one test, and the one before put back.
class AudioDriver {
  public:
    AudioDriver(const char* driver, const std::string& file = "") {
        keep("SDL_AUDIODRIVER", driver);
        keep("SDL_DISKAUDIOFILE", file.empty() ? nullptr : file.c_str());
    }
    ~AudioDriver() {
        for (auto& [name, value] : before_)
            value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
    }

  private:
    void keep(const char* name, const char* value) {
        const char* v = std::getenv(name);
        before_.emplace_back(name, v ? v : "");
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    std::vector<std::pair<std::string, std::string>> before_;
};

std::vector<std::uint8_t> body_of(const JunoPanel& p) {
    std::vector<std::uint8_t> b(p.slider.begin(), p.slider.end());
    b.push_back(p.sw1);
    b.push_back(p.sw2);
    return b;
}

TEST(VoiceOutput, WithoutAnAudioDeviceItSaysSoOnceAndStaysSilent) {
    AudioDriver none("no-such-driver");
    std::vector<std::string> told;
    {
        VoiceOutput out(AudioKind::sdl, [&](const std::string& l) { told.push_back(l); });
        out.patch(body_of(juno_bank_patch(0)).data());
        for (int k = 0; k < 3; ++k) {
            out.note_on(60 + k, 100);
            out.note_off(60 + k);
        }
        EXPECT_FALSE(out.running());
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("no audio device"), std::string::npos) << told[0];
    told.clear();
    {
        VoiceOutput out(AudioKind::none, [&](const std::string& l) { told.push_back(l); });
        out.note_on(60, 100);
        EXPECT_FALSE(out.running());
    }
    EXPECT_TRUE(told.empty()) << "--audio none is asked for, not a fault";
}

TEST(VoiceOutput, AKeyboardPlaysItAndTheDevicePausesInSilence) {
    test::TempDir dir("tw-voice-out");
    const std::string file = dir.path() + "/sound.raw";
    AudioDriver disk("disk", file);
    test::RawLine line;
    ASSERT_TRUE(line.opened());
    std::vector<std::string> told;
    {
        VoiceOutput out(AudioKind::sdl, [&](const std::string& l) { told.push_back(l); });
        out.patch(body_of(juno_bank_patch(0)).data());
        KeyboardInput keyboard;
        std::string error;
        ASSERT_TRUE(keyboard.open("raw:" + line.name, error)) << error;
        keyboard.plays_into(&out.keyboard());
        EXPECT_FALSE(std::filesystem::exists(file)) << "no device before the first note";
        const std::uint8_t on[] = {0x95, 60, 100}, off[] = {0x85, 60, 64};
        ASSERT_EQ(write(line.master, on, sizeof on), 3);
        EXPECT_TRUE(test::poll_until([&] { return out.running(); }, 5s)) << "a note opens it";
        std::this_thread::sleep_for(500ms);
        ASSERT_EQ(write(line.master, off, sizeof off), 3);
        EXPECT_TRUE(test::poll_until([&] { return !out.running(); }, 15s))
            << "paused after the release and two seconds of silence";
    }
    EXPECT_TRUE(told.empty()) << told.front();
    const std::vector<float> s = test::left_side(file);
    ASSERT_GT(s.size(), 48000u * 2) << "the two seconds of silence went out before the pause";
    double loud = 0;
    for (std::size_t k = 0; k < 48000 / 4; ++k)
        loud = std::max(loud, double(std::fabs(s[k])));
    EXPECT_GT(loud, 0.01) << "the keyboard's note is heard from the start";
    double tail = 0;
    for (std::size_t k = s.size() - 48000; k < s.size(); ++k)
        tail = std::max(tail, double(std::fabs(s[k])));
    EXPECT_LT(tail, 1e-4) << "silence before the pause";
}

// A slider moved while a note sounds changes the sound at once: the VCF
// cutoff (parameter 5) closed under a held sawtooth takes its level down
// within a buffer or two, without the note being struck again.
TEST(VoiceOutput, AParameterChangedUnderAHeldNoteIsHeardAtOnce) {
    test::TempDir dir("tw-voice-param");
    const std::string file = dir.path() + "/sound.raw";
    AudioDriver disk("disk", file);
    std::vector<std::string> told;
    double moved_after = 0; // seconds from the note's start to the cutoff's change
    {
        VoiceOutput out(AudioKind::sdl, [&](const std::string& l) { told.push_back(l); });
        // Sawtooth at 8', the filter open, the VCA at its top, full sustain,
        // the chorus off: its moving delay beats against the note and swings
        // the level of one channel by half, which a level measured 10 ms at a
        // time would take for the fall.
        const std::uint8_t open[18] = {0, 0,   0, 0, 0,   127, 0, 0,    0,
                                       0, 127, 0, 0, 127, 20,  0, 0x32, 0x18};
        out.patch(open);
        const auto struck = std::chrono::steady_clock::now();
        out.note_on(45, 100);
        std::this_thread::sleep_for(600ms);
        // A loaded machine may oversleep: the change is timed from when it came.
        moved_after =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - struck).count();
        out.parameter(5, 0);
        std::this_thread::sleep_for(600ms);
        out.note_off(45);
    }
    EXPECT_TRUE(told.empty()) << told.front();
    const std::vector<float> s = test::left_side(file);
    ASSERT_GT(s.size(), std::size_t(48000));
    // The file's clock is the device's: find where the level falls, and
    // compare the 100 ms before it with the 100 ms from 50 ms after it.
    auto rms = [&](std::size_t a, std::size_t b) {
        double sum = 0;
        for (std::size_t k = a; k < b && k < s.size(); ++k)
            sum += double(s[k]) * s[k];
        return std::sqrt(sum / double(b - a));
    };
    const double before = rms(4800, 4800 * 4); // 0.1 to 0.4 s: the note open
    ASSERT_GT(before, 0.01);
    // The fall: the first 30 ms below half, in steps of 10 ms. The filter's
    // first move dips the level for a few milliseconds before the glide
    // takes it down; a single 10 ms window would take that dip for the fall.
    std::size_t fall = 0;
    for (std::size_t k = 4800; k + 1440 < s.size(); k += 480)
        if (rms(k, k + 1440) < before / 2) {
            fall = k;
            break;
        }
    ASSERT_GT(fall, std::size_t(4800 * 4)) << "the level falls only once the cutoff moved";
    EXPECT_LT(double(fall) / 48000, moved_after + 0.3) << "at once, not at the next note";
    // The filter closes as the slider's glide over it runs; the note still held.
    EXPECT_LT(rms(fall, fall + 4800), before / 2);
    EXPECT_LT(rms(fall + 14400, fall + 19200), before / 20) << "and it closes";
}

} // namespace
} // namespace tw
