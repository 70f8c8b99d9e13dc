// The simulated Juno-106's voice rendering on one core, offline: how many
// times faster than real time it makes sound.
//
//   bench_voice [SECONDS]          (default 60: of sound, for each figure)
//
// 1. six held voices (C2 C3 G3 C4 E4 G4), sawtooth, pulse swept by the LFO,
//    sub and noise, the VCF moved by the LFO, chorus II, at 48 kHz, rendered
//    in buffers of 256 frames as an audio device asks;
// 2. the same with every slider at its top and chorus I;
// 3. the same six voices releasing (release 127: 12 s) into the silence
//    where the filters' states die away through denormal numbers;
// 4. silence after every voice has ended (the HPF and chorus still run).
// For each: the time taken and the multiple of real time (goal: at least 50x
// for the first), and the largest sample.
#include "voice/voice.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int RATE = 48000;
constexpr int BUFFER = 256;
constexpr int CHORD[] = {36, 48, 55, 60, 64, 67};

struct Figure {
    double seconds_taken = 0;
    float peak = 0;
};

Figure render(tw::voice::Synth& synth, double seconds) {
    std::vector<float> left(BUFFER), right(BUFFER);
    const long buffers = std::lround(seconds * RATE / BUFFER);
    Figure f;
    const auto start = std::chrono::steady_clock::now();
    for (long b = 0; b < buffers; ++b) {
        synth.render(left.data(), right.data(), BUFFER);
        for (int i = 0; i < BUFFER; ++i)
            f.peak = std::max(
                {f.peak, std::fabs(left[std::size_t(i)]), std::fabs(right[std::size_t(i)])});
    }
    f.seconds_taken =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return f;
}

// The six voices of CHORD struck on `patch`.
void strike_chord(tw::voice::Synth& synth, const std::uint8_t (&patch)[18]) {
    synth.set_patch(patch);
    for (int note : CHORD)
        synth.note_on(note, 100);
}

// Six voices held: the patch as the first figure has it, and every slider at
// its top.
struct Held {
    const char* what;
    std::uint8_t patch[18];
};
const Held held[] = {
    // LFO 60, delay 0, DCO LFO 10, PWM 80, noise 20, cutoff 70, res 60, env 50,
    // VCF LFO 30, kybd 64, level 100, A D S R, sub 80; 8' saw pulse chorus II;
    // HPF 1, PWM by the LFO.
    {"six held voices, chorus II",
     {60, 0, 10, 80, 20, 70, 60, 50, 30, 64, 100, 20, 60, 90, 40, 80, 0x1A, 0x10}},
    // 8', saw, pulse, chorus I; HPF 0: the bass lifted.
    {"six held voices, every slider at its top, chorus I",
     {127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 0x5A, 0x18}},
};

void report(const char* what, double seconds, const Figure& f) {
    std::printf("%-58s %6.2f s for %4.0f s: %7.1fx real time, peak %.3f\n", what, f.seconds_taken,
                seconds, seconds / f.seconds_taken, double(f.peak));
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: bench_voice [SECONDS]\n");
        return 2;
    }
    for (const Held& h : held) {
        tw::voice::Synth synth(RATE);
        strike_chord(synth, h.patch);
        report(h.what, seconds, render(synth, seconds));
    }
    {
        tw::voice::Synth synth(RATE);
        const std::uint8_t patch[18] = {60, 0,   0, 0, 0,   90,  40, 0,    0,
                                        0,  127, 0, 0, 127, 127, 0,  0x1A, 0x10};
        strike_chord(synth, patch);
        render(synth, 1.0);
        synth.all_notes_off();
        report("six voices releasing (12 s) and the silence after", seconds,
               render(synth, seconds));
        report("silence, every voice ended", seconds, render(synth, seconds));
    }
    return 0;
}
