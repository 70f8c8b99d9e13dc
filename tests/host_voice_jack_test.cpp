// The voice on JACK (--audio jack, the default where the MIDI runs over
// JACK): on a JACK server of the test's own, the first note makes the
// client TONEWRIGHT-voice active with its two ports connected to the
// server's playback, jack_rec records the note from its left port, and after
// the silence the client is no longer in the server's cycle.
#include "host/audio/voice_output.h"
#include "sim/juno.h"
#include "tests/support/e2e_jack.h"
#include "tests/support/e2e_process.h"
#include "tests/support/e2e_sound.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace tw::test {
namespace {

// What jack_lsp -c prints: each port, and below it what it is connected to.
std::string connections(const std::vector<std::pair<std::string, std::string>>& env) {
    std::optional<std::string> out = run_output({program_path("jack_lsp"), "-c"}, 10s, env);
    return out.value_or("");
}

TEST(VoiceOnJack, TheFirstNoteConnectsItAndItIsHeardThenItLeavesTheCycle) {
    std::string why = jack_unavailable();
    if (why.empty() && !program_on_path("jack_lsp")) why = "jack_lsp is not installed";
    if (why.empty() && !program_on_path("jack_rec")) why = "jack_rec is not installed";
    if (!why.empty()) GTEST_SKIP() << why;
    PrivateJack jack;
    std::string error;
    ASSERT_TRUE(jack.start(error)) << error;
    const auto env = jack.env();
    for (const auto& [name, value] : env)
        setenv(name.c_str(), value.c_str(), 1);
    TempDir dir("tw-voice-jack");
    const std::string wav = dir.path() + "/left.wav";
    std::vector<std::string> told;
    {
        VoiceOutput out(AudioKind::jack, [&](const std::string& l) { told.push_back(l); });
        const JunoPanel& a11 = juno_bank_patch(0);
        std::vector<std::uint8_t> body(a11.slider.begin(), a11.slider.end());
        body.push_back(a11.sw1);
        body.push_back(a11.sw2);
        out.patch(body.data());
        EXPECT_EQ(connections(env).find("TONEWRIGHT-voice"), std::string::npos)
            << "no client before the first note";
        out.note_on(57, 100);
        ASSERT_TRUE(out.running()) << (told.empty() ? "" : told.front());
        ASSERT_TRUE(poll_until(
            [&] {
                std::string c = connections(env);
                std::size_t at = c.find("TONEWRIGHT-voice:left\n");
                return at != std::string::npos &&
                       c.find("system:playback_1", at) != std::string::npos;
            },
            10s))
            << connections(env);
        Ran rec = run_program(
            {program_path("jack_rec"), "-f", wav, "-d", "1", "TONEWRIGHT-voice:left"}, 20s, env);
        EXPECT_TRUE(rec.ended) << rec.err;
        out.note_off(57);
        EXPECT_TRUE(poll_until([&] { return !out.running(); }, 20s))
            << "the client leaves the cycle after the silence";
        const std::string after = connections(env);
        const std::size_t at = after.find("TONEWRIGHT-voice:left\n");
        EXPECT_TRUE(at == std::string::npos || after.compare(at + 22, 3, "   ") != 0)
            << "no connection left while it is paused:\n"
            << after;
    }
    for (const auto& [name, value] : env)
        unsetenv(name.c_str());
    EXPECT_TRUE(told.empty()) << told.front();
    const Recording heard = read_recording(wav);
    ASSERT_TRUE(heard.read) << "jack_rec wrote nothing: " << heard.error;
    double peak = 0;
    for (float v : heard.samples)
        peak = std::max(peak, double(std::fabs(v)));
    EXPECT_GT(peak, 0.01) << "the note is heard on the left port (" << heard.info.frames
                          << " frames)";
}

} // namespace
} // namespace tw::test
