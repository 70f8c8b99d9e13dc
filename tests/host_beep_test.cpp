// The speaker's tone as samples for the audio device.
#include "host/window/sdl_beep.h"
#include "host/window/sdl_host.h"
#include "tests/support/headless_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace tw {
namespace {

TEST(HostBeep, SquareWaveHasTheFrequencyAndLengthAsked) {
    const struct {
        unsigned hz, ms;
        int rate;
        std::size_t samples;
        int half_periods; // runs of equal samples
    } cases[] = {
        {100, 10, 44100, 441, 2}, // the beep: one whole period
        {100, 10, 48000, 480, 2}, {100, 10, 22050, 220, 2}, {100, 1000, 44100, 44100, 200},
        {1000, 2, 8000, 16, 4},   {100, 0, 44100, 0, 0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(std::to_string(t.hz) + " Hz " + std::to_string(t.ms) + " ms at " +
                     std::to_string(t.rate));
        std::vector<std::int16_t> s = square_wave(t.hz, t.ms, t.rate, 1000);
        ASSERT_EQ(s.size(), t.samples);
        if (s.empty()) continue;
        EXPECT_EQ(s.front(), 1000);
        int runs = 1, high = 0;
        for (std::size_t k = 0; k < s.size(); ++k) {
            ASSERT_TRUE(s[k] == 1000 || s[k] == -1000);
            high += s[k] > 0;
            if (k > 0 && s[k] != s[k - 1]) ++runs;
        }
        EXPECT_EQ(runs, t.half_periods);
        // High and low halves of equal length, to a sample.
        EXPECT_LE(std::abs(2 * high - int(s.size())), t.half_periods);
    }
    EXPECT_EQ(square_wave(0, 10, 44100, 1000), std::vector<std::int16_t>(441, 0));
}

// An idle program must have no audio thread waking it, and a machine without
// sound must beep silently without any other change.
TEST(HostBeep, AudioIsOpenOnlyAroundATone) {
    const char* saved = std::getenv("SDL_AUDIODRIVER");
    std::string old = saved ? saved : "";
    const struct {
        const char* driver;
        bool opens;
    } cases[] = {{"dummy", true}, {"no-such-driver", false}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.driver);
        ::setenv("SDL_AUDIODRIVER", t.driver, 1);
        SdlHost h(SdlScreenOptions{});
        EXPECT_FALSE(h.audio_open());
        h.tone(100);
        h.sleep_ms(10);
        h.tone(0);
        EXPECT_EQ(h.audio_open(), t.opens);
        h.tone(100); // a second beep while the device is still open
        h.sleep_ms(10);
        h.tone(0);
        EXPECT_EQ(h.audio_open(), t.opens);
        std::int64_t end = h.now_us() + 1'500'000;
        while (h.now_us() < end)
            h.wait(end);
        EXPECT_FALSE(h.audio_open()); // closed a second after the last tone
    }
    if (saved)
        ::setenv("SDL_AUDIODRIVER", old.c_str(), 1);
    else
        ::unsetenv("SDL_AUDIODRIVER");
}

} // namespace
} // namespace tw
