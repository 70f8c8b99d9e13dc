// A note to its first sample: note-ons written to a pseudo-terminal that the
// simulated synthesizer's keyboard input reads (--keyboard raw:PATH), and
// note-ons handed over by the simulation's own thread (as the audition's
// reach it), each timed from its hand-over to the start of the output pull
// that rendered its first sample into the output buffer. The output is SDL's
// (SDL_AUDIODRIVER=disk to /dev/null by default: a device that takes a
// 256-frame buffer every 5.3 ms), kept running by a held note; and last a
// few notes that find the device paused after its silence, and open it.
//
//   build/bench_voice_latency [NOTES]      (default 400)
//
// Goal: one buffer (256 frames at 48 kHz, 5.33 ms) plus at most 1 ms.
#include "bench/bench_support.h"
#include "host/audio/keyboard_input.h"
#include "host/audio/voice_output.h"
#include "host/monotonic.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tw;

namespace {

// (handed, pulled) pairs from the output's trace.
std::vector<std::pair<std::int64_t, std::int64_t>> traced(const VoiceOutput& out) {
    std::vector<std::pair<std::int64_t, std::int64_t>> t;
    std::istringstream in(out.trace());
    std::string line;
    while (std::getline(in, line)) {
        long long h = 0, p = 0;
        if (std::sscanf(line.c_str(), "audio: note handed %lld ns, pulled %lld ns", &h, &p) == 2)
            t.emplace_back(h, p);
    }
    return t;
}

} // namespace

int main(int argc, char** argv) {
    const int notes = argc > 1 ? std::atoi(argv[1]) : 400;
    setenv("SDL_AUDIODRIVER", "disk", 0);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);
    bench::Pty line;
    if (!line.open()) {
        std::perror("no pseudo-terminal");
        return 1;
    }
    VoiceOutput out(AudioKind::sdl,
                    [](const std::string& l) { std::fprintf(stderr, "%s\n", l.c_str()); });
    KeyboardInput keyboard;
    std::string error;
    if (!keyboard.open("raw:" + line.path, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    keyboard.plays_into(&out.keyboard());
    const std::uint8_t patch[18] = {0, 0, 0,   0, 0, 0,   127, 0,    0,
                                    0, 0, 127, 0, 0, 127, 0,   0x19, 0x00};
    out.patch(patch);
    out.note_on(36, 100); // held: the device keeps running
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::size_t opened = traced(out).size();

    std::mt19937 rng(1);
    std::uniform_int_distribution<int> gap(3000,
                                           12000); // us between notes, not in step with buffers
    std::vector<std::int64_t> written;
    for (int k = 0; k < notes; ++k) {
        const std::uint8_t on[3] = {0x90, std::uint8_t(48 + k % 24), 100};
        const std::uint8_t off[3] = {0x90, std::uint8_t(48 + k % 24), 0};
        written.push_back(monotonic_ns());
        if (write(line.master, on, 3) != 3) return 1;
        std::this_thread::sleep_for(std::chrono::microseconds(gap(rng)));
        if (write(line.master, off, 3) != 3) return 1;
        std::this_thread::sleep_for(std::chrono::microseconds(gap(rng)));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::size_t from_keys = traced(out).size();
    for (int k = 0; k < notes; ++k) {
        out.note_on(48 + k % 24, 100); // the simulation's thread, as the audition's notes
        std::this_thread::sleep_for(std::chrono::microseconds(gap(rng)));
        out.note_off(48 + k % 24);
        std::this_thread::sleep_for(std::chrono::microseconds(gap(rng)));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::size_t from_sim = traced(out).size();
    // A note after the device has paused: it opens the device again.
    out.note_off(36);
    for (int k = 0; k < 5; ++k) {
        while (out.running())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        out.note_on(60, 100);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        out.note_off(60);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto t = traced(out);

    std::vector<double> wire, ring, sim;
    for (std::size_t k = opened; k < from_keys && k - opened < written.size(); ++k) {
        wire.push_back(double(t[k].second - written[k - opened]) / 1e6);
        ring.push_back(double(t[k].second - t[k].first) / 1e6);
    }
    std::vector<double> reopened;
    for (std::size_t k = from_keys; k < from_sim; ++k)
        sim.push_back(double(t[k].second - t[k].first) / 1e6);
    for (std::size_t k = from_sim; k < t.size(); ++k)
        reopened.push_back(double(t[k].second - t[k].first) / 1e6);
    const double goal = 256.0 / 48000 * 1000 + 1.0;
    std::printf("%-58s %8s %8s %8s %8s\n", "a note-on to the pull of its first sample (ms)",
                "median", "p99", "largest", "goal");
    auto row = [&](const char* what, const std::vector<double>& v) {
        const bench::Spread f = bench::spread(v);
        std::printf("%-58s %8.3f %8.3f %8.3f %8.2f   (%zu notes)\n", what, f.median, f.p99,
                    f.largest, goal, v.size());
    };
    row("MIDI keyboard: written to the line -> pull", wire);
    row("MIDI keyboard: handed to the ring -> pull", ring);
    row("the simulation's thread (audition): handed -> pull", sim);
    row("the device paused: a note that opens it again", reopened);
    if (!t.empty())
        row("the run's first note (SDL's audio started for it)",
            {double(t[0].second - t[0].first) / 1e6});
    return 0;
}
