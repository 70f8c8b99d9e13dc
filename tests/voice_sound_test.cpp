// The simulated Juno-106's sound, rendered offline and measured as it is
// heard: pitch, the pulse's width, brightness, resonance, envelope times,
// the HPF, the chorus, voice assignment, aliasing, headroom, clicks.
#include "support/sound_measures.h"
#include "support/voice_sliders.h"
#include "voice/output_stage.h"
#include "voice/tables.h"
#include "voice/voice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace tw::voice {
namespace {

using test::cents;
using test::db;

// Plays short note sequences through a freshly built Synth into memory and judges the samples by
// measurement: spectrum peaks, RMS levels, duty cycle, slope changes. Most tests copy plain(),
// change a few patch bytes, render with play() or hold(), and pass the left channel to a measuring
// helper. Tests that change parameters mid-note, ask for silence or feed random input drive Synth
// themselves, and the chorus rate test feeds Chorus directly. Sample offsets such as 9600 (0.2 s)
// skip the start of a note and assume this rate, so changing it shifts the measuring windows.
constexpr int RATE = 48000;

// The switch bits, as the Juno-106 sends them.
constexpr std::uint8_t FT16 = 0x01, FT8 = 0x02, FT4 = 0x04, PULSE = 0x08, SAW = 0x10,
                       CHORUS_OFF = 0x20, CHORUS_I = 0x40;
constexpr std::uint8_t PWM_MAN = 0x01, ENV_NEG = 0x02, VCA_GATE = 0x04;
// The position is stored upside down in bits 3 and 4: 0 gives 0x18, 1 gives 0x10, 2 gives 0x08 and
// 3 gives 0. It must lie in 0 .. 3. Positions can't be combined with |: 1 | 2 would read as
// position 0.
constexpr std::uint8_t hpf_bits(int position) {
    return std::uint8_t((3 - position) << 3);
}

using namespace test::sliders;

// The raw bytes handed to set_patch, indexed by the slider names. It is copied by value, so a test
// may alter its own without touching another's.
struct Patch {
    std::uint8_t b[PATCH_BYTES];
};

// A sawtooth at 8', the filter open, no modulation, full sustain, HPF flat,
// chorus off: each test changes what it measures.
Patch plain() {
    // Zeroing matters: resonance, sub, noise, the LFO amounts, key follow, attack, decay and
    // release all start at 0, and tests rely on that without setting them.
    Patch p{};
    p.b[CUTOFF] = 127;
    p.b[LEVEL] = 127;
    p.b[S] = 127;
    // The chorus is off when its bit is set, not when it is clear: leaving both chorus bits 0
    // selects chorus II. A test that assigns SW1 afresh therefore has to add CHORUS_OFF again.
    p.b[SW1] = FT8 | SAW | CHORUS_OFF;
    // With the other bits clear the pulse width is swept by the LFO, the filter envelope is
    // positive and the VCA follows the envelope. Tests add switches with |=, but one that wants
    // another HPF position must assign the byte.
    p.b[SW2] = hpf_bits(1);
    return p;
}

// A key going down or up, at_s seconds after the start of the render. play() gives each note-on
// the same velocity, 100.
struct Event {
    double at_s;
    int note;
    bool on;
};

// Both sides have the same length, the requested seconds times the rate, rounded down.
struct Take {
    std::vector<float> left, right;
};

// Renders in blocks cut at the events, so each note starts or ends on its own sample and not at a
// block's edge. At 48 kHz an event at 0.5 s is sample 24000: 46 blocks of 512, then one of 448,
// then the note. The events are taken by value because they are sorted here.
Take play(const Patch& p, std::vector<Event> events, double seconds, int rate = RATE) {
    Synth synth(rate);
    synth.set_patch(p.b);
    const std::size_t total = std::size_t(seconds * rate);
    Take t{std::vector<float>(total), std::vector<float>(total)};
    // The sort has to be stable: events at the same time keep the order the test listed them in,
    // and that order can decide which voice a note gets.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.at_s < b.at_s; });
    std::size_t done = 0, next = 0;
    while (done < total) {
        // Applies everything due before rendering on, so a chord listed at one time starts on one
        // sample, and a note at 0.0 precedes the first block. Events at or past the end are not
        // played.
        while (next < events.size() && std::size_t(events[next].at_s * rate) <= done) {
            if (events[next].on)
                synth.note_on(events[next].note, 100);
            else
                synth.note_off(events[next].note);
            ++next;
        }
        // The loop above has used up every event due by now, so the next one lies strictly later:
        // the block holds at least one sample and the outer loop always advances.
        std::size_t until = next < events.size() ? std::size_t(events[next].at_s * rate) : total;
        until = std::min(until, total);
        const int n = int(std::min<std::size_t>(until - done, 512));
        synth.render(t.left.data() + done, t.right.data() + done, n);
        done += std::size_t(n);
    }
    return t;
}

// The key is never let go, so after the attack and decay the level is whatever the sustain or the
// gate gives.
Take hold(const Patch& p, int note, double seconds) {
    return play(p, {{0.0, note, true}}, seconds);
}

// Equal temperament from A4: note 57 gives 220 Hz, note 60 about 261.63 Hz.
double note_hz(int note) {
    return 440.0 * std::exp2((note - 69) / 12.0);
}

// --- Pitch --------------------------------------------------------------

struct PitchCase {
    // sw1 holds only the range and the waveforms; the test adds CHORUS_OFF. With neither SAW nor
    // PULSE in it, the sub slider is the only source of sound.
    const char* what;
    std::uint8_t sw1;
    int sub;
    int note;
    double hz;
    int rate = RATE;
};

const PitchCase pitch_cases[] = {
    {"A4 at 8'", FT8 | SAW, 0, 69, 440.0},
    {"A4 at 16', an octave down", FT16 | SAW, 0, 69, 220.0},
    {"A4 at 4', an octave up", FT4 | SAW, 0, 69, 880.0},
    {"the sub-oscillator alone, an octave below A4 at 8'", FT8, 127, 69, 220.0},
    {"the pulse alone, C2 at 8'", FT8 | PULSE, 0, 36, 65.4064},
    {"C7 at 8'", FT8 | SAW, 0, 96, 2093.0045},
    {"A4 at 8', 44.1 kHz", FT8 | SAW, 0, 69, 440.0, 44100},
    {"A4 at 8', 96 kHz", FT8 | SAW, 0, 69, 440.0, 96000},
};

TEST(VoiceSound, PitchWithinOneCentOfTheKeyTheRangeAndTheSub) {
    for (const PitchCase& c : pitch_cases) {
        SCOPED_TRACE(c.what);
        Patch p = plain();
        p.b[SW1] = c.sw1 | CHORUS_OFF;
        p.b[SUB] = std::uint8_t(c.sub);
        p.b[SW2] |= VCA_GATE;
        // The length is fixed in samples, not seconds: about 86400 at each rate, enough for the
        // 12000 skipped and the 65536 measured below. A plain 1.8 s would be too short at lower
        // rates.
        const Take t = play(p, {{0.0, c.note, true}}, 1.8 * RATE / c.rate, c.rate);
        const auto s = test::spectrum_of(t.left, 12000, 65536, c.rate, 262144);
        // The search band stops well short of an octave (352 to 528 Hz for A4), so a partial or a
        // sub-octave can't be picked instead. One cent at 440 Hz is about 0.25 Hz.
        const double hz = s.peak_hz(c.hz * 0.8, c.hz * 1.2);
        EXPECT_NEAR(cents(hz, c.hz), 0.0, 1.0) << hz << " Hz";
    }
}

// --- The pulse's width ----------------------------------------------------

// The part of each cycle the wave is above the middle of its swing.
double duty(const std::vector<float>& x, std::size_t from, std::size_t n) {
    std::vector<float> v(x.begin() + long(from), x.begin() + long(from + n));
    std::vector<float> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    // The swing is taken between the 1st and 99th percentile, not the extremes, so brief overshoot
    // at the pulse's edges doesn't shift the middle. For 24000 samples these are sorted[240] and
    // sorted[23759].
    const float mid = 0.5f * (sorted[n / 100] + sorted[n - 1 - n / 100]);
    return double(std::count_if(v.begin(), v.end(), [&](float s) { return s > mid; })) / double(n);
}

TEST(VoiceSound, ThePulsesWidthFollowsItsSlider) {
    for (int slider : {0, 32, 64, 96, 127}) {
        SCOPED_TRACE(slider);
        Patch p = plain();
        p.b[SW1] = FT8 | PULSE | CHORUS_OFF;
        p.b[SW2] |= PWM_MAN | VCA_GATE;
        p.b[PWM] = std::uint8_t(slider);
        const Take t = hold(p, 57, 0.8); // A3: 218 samples a cycle
        // The expected width comes from the synth's own tables, so this checks that the rendered
        // wave agrees with them, not that the tables are right. The 24000 samples span about 110
        // cycles, which makes a part cycle at either end negligible.
        EXPECT_NEAR(duty(t.left, 9600, 24000), pulse_width(pwm_depth(slider)), 0.01);
    }
}

TEST(VoiceSound, ThePulseSweptByTheLfoMovesBetweenASquareAndItsSlidersWidth) {
    for (int slider : {64, 127}) {
        SCOPED_TRACE(slider);
        Patch p = plain();
        p.b[SW1] = FT8 | PULSE | CHORUS_OFF;
        p.b[SW2] |= VCA_GATE; // PWM by the LFO
        p.b[PWM] = std::uint8_t(slider);
        p.b[RATE_] = 30; // 0.1 * 200^(30/127): 0.35 Hz
        const Take t = hold(p, 57, 3.2);
        double narrowest = 1, widest = 0;
        // Each window is 50 ms: about 11 cycles of A3, enough for a duty figure, yet under 2% of
        // an LFO cycle, so the width hardly moves within it. The windows together cover 3.1 s, a
        // little more than one whole LFO cycle, so both ends of the sweep are met.
        for (std::size_t from = 4800; from + 2400 <= t.left.size(); from += 2400) {
            const double d = duty(t.left, from, 2400);
            narrowest = std::min(narrowest, d);
            widest = std::max(widest, d);
        }
        EXPECT_NEAR(widest, 0.5, 0.02);
        EXPECT_NEAR(narrowest, pulse_width(pwm_depth(slider)), 0.02);
    }
}

// The part of the sound's energy within 30 cents of `hz`, over a stretch.
double share_near(const std::vector<float>& x, double from_s, double seconds, double hz) {
    const auto s =
        test::spectrum_of(x, std::size_t(from_s * RATE), std::size_t(seconds * RATE), RATE, 131072);
    // Energy is magnitude squared, summed from 20 Hz up so that a constant offset doesn't count.
    // At 220 Hz, 30 cents each way is about 216.2 to 223.8 Hz. Pure silence gives 0/0, a NaN,
    // which fails either comparison made with it.
    double near = 0, all = 0;
    for (std::size_t k = s.bin(20); k <= s.bin(20000); ++k) {
        const double e = s.mag[k] * s.mag[k];
        all += e;
        if (std::fabs(cents(s.hz(double(k)), hz)) < 30) near += e;
    }
    return near / all;
}

TEST(VoiceSound, TheLfoSwingsThePitchOnceItsDelayHasPassed) {
    for (int delay : {0, 127}) {
        SCOPED_TRACE(delay);
        Patch p = plain();
        // Only energy near the fundamental counts as in tune, so upper partials would lower even a
        // steady note's share. Slider 60 is a cutoff of about 388 Hz, under the second partial at
        // 440.
        p.b[CUTOFF] = 60; // little more than the first partial
        p.b[DCO_LFO] = 64;
        p.b[RATE_] = 90;                  // about 4.3 Hz
        p.b[DELAY] = std::uint8_t(delay); // 127: 3 s, nothing for the first half
        p.b[SW2] |= VCA_GATE;
        const Take t = hold(p, 57, 5.0);
        // With the longest delay this window ends at 1.2 s, before the LFO begins to come in at
        // 1.5 s; the late one starts at 3.5 s, after the full 3 s. Each lasts a second, about four
        // swings, so a vibrato spreads the energy over its whole range.
        const double early = share_near(t.left, 0.2, 1.0, note_hz(57));
        const double late = share_near(t.left, 3.5, 1.0, note_hz(57));
        EXPECT_LT(late, 0.3) << "a vibrato of about 200 cents each way";
        if (delay == 0)
            EXPECT_LT(early, 0.3);
        else
            EXPECT_GT(early, 0.95);
    }
}

// --- The VCF -----------------------------------------------------------

TEST(VoiceSound, TheCutoffSliderMakesTheSoundBrighterAllTheWay) {
    // Above about 117 the cutoff is past the audio band, held below half the
    // sample rate: brighter still, by little.
    double last = 0, first = 0;
    for (int slider : {40, 55, 70, 85, 100, 115, 127}) {
        SCOPED_TRACE(slider);
        Patch p = plain();
        p.b[CUTOFF] = std::uint8_t(slider);
        p.b[SW2] |= VCA_GATE;
        const Take t = hold(p, 48, 0.8);
        const double c = test::spectrum_of(t.left, 9600, 16384, RATE, 16384).centroid(20, 20000);
        // Each step must raise the centroid by a tenth; the last need only raise it at all. Since
        // `last` starts at 0, the first slider passes with any sound and sets the base for the
        // tenfold check below.
        EXPECT_GT(c, last * (slider == 127 ? 1.0 : 1.1));
        last = c;
        if (first == 0) first = c;
    }
    EXPECT_GT(last / first, 10.0);
}

struct ResonanceCase {
    int resonance;
    bool rings;
};

const ResonanceCase resonance_cases[] = {{127, true}, {110, false}, {0, false}};

TEST(VoiceSound, ResonanceAtItsTopRingsNearTheCutoffWithEveryOscillatorOff) {
    // Cutoff slider 64 of 5 Hz .. 50 kHz: 5 * 10000^(64/127) = 518 Hz.
    const double cutoff_hz = 5.0 * std::pow(10000.0, 64.0 / 127.0);
    for (const ResonanceCase& c : resonance_cases) {
        SCOPED_TRACE(c.resonance);
        Patch p = plain();
        // The range bit alone: no sawtooth or pulse, and plain() leaves sub and noise at 0. What
        // is heard can then only be the filter's own ringing.
        p.b[SW1] = FT8 | CHORUS_OFF;
        p.b[CUTOFF] = 64;
        p.b[RES] = std::uint8_t(c.resonance);
        p.b[SW2] |= VCA_GATE;
        const Take t = hold(p, 60, 2.0);
        const auto s = test::spectrum_of(t.left, 48000, 32768, RATE, 65536);
        float peak = 0;
        for (std::size_t i = 48000; i < t.left.size(); ++i)
            peak = std::max(peak, std::fabs(t.left[i]));
        if (c.rings) {
            EXPECT_GT(db(peak), -30.0);
            // 100 cents each way of 518 Hz is about 489 to 549 Hz. KYBD is 0 here, so the key
            // played doesn't move the cutoff.
            EXPECT_NEAR(cents(s.peak_hz(50, 5000), cutoff_hz), 0.0, 100.0);
        } else {
            EXPECT_LT(db(peak), -80.0);
        }
    }
}

// The frequency at which the VCF rings with every oscillator off.
double ring_hz(const Patch& p, int note) {
    // The patch must have resonance high enough to ring; otherwise there is no tone and the peak
    // found means nothing.
    const Take t = hold(p, note, 1.5);
    return test::spectrum_of(t.left, 36000, 32768, RATE, 65536).peak_hz(20, 20000);
}

TEST(VoiceSound, TheCutoffFollowsTheKeyByTheKybdSlider) {
    for (int follow : {0, 64, 127}) {
        SCOPED_TRACE(follow);
        Patch p = plain();
        p.b[SW1] = FT8 | CHORUS_OFF;
        p.b[CUTOFF] = 64;
        p.b[RES] = 127;
        p.b[KYBD] = std::uint8_t(follow);
        p.b[SW2] |= VCA_GATE;
        // Two octaves apart: the ring moves 0, 1 and 2 octaves.
        const double moved = cents(ring_hz(p, 72), ring_hz(p, 48));
        // The key's pull is proportional to the slider: 64 should move the ring 2400 * 64 / 127,
        // about 1209 cents.
        EXPECT_NEAR(moved, 2400.0 * follow / 127.0, 60.0);
    }
}

TEST(VoiceSound, TheEnvelopeOpensTheFilterOrClosesItByItsPolarity) {
    struct Case {
        const char* what;
        int cutoff;
        std::uint8_t polarity;
        bool brighter;
    } cases[] = {{"ENV +", 50, 0, true}, {"ENV -", 100, ENV_NEG, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Index 0 is without the envelope, 1 with it. Attack and decay are 0 and sustain is full,
        // so by the window at 0.2 s the envelope stands still at its top and the two spectra
        // differ by a constant shift of the cutoff.
        double centroid[2];
        for (int env : {0, 1}) {
            Patch p = plain();
            p.b[CUTOFF] = std::uint8_t(c.cutoff);
            p.b[VCF_ENV] = env ? 80 : 0;
            p.b[SW2] |= c.polarity | VCA_GATE;
            const Take t = hold(p, 48, 0.6);
            centroid[env] = test::spectrum_of(t.left, 9600, 16384, RATE, 16384).centroid(20, 20000);
        }
        if (c.brighter)
            EXPECT_GT(centroid[1], 2.0 * centroid[0]);
        else
            EXPECT_LT(centroid[1], 0.5 * centroid[0]);
    }
}

TEST(VoiceSound, TheLfoSwingsTheCutoff) {
    Patch p = plain();
    p.b[SW1] = FT8 | CHORUS_OFF;
    p.b[CUTOFF] = 64;
    p.b[RES] = 127;
    p.b[VCF_LFO] = 64; // about 1.5 octaves each way
    p.b[RATE_] = 20;   // about 0.23 Hz: slow against the windows below
    p.b[SW2] |= VCA_GATE;
    const Take t = hold(p, 60, 5.0);
    double lowest = 1e9, highest = 0;
    for (double at = 1.0; at + 0.2 <= 5.0; at += 0.2) {
        const double hz =
            test::spectrum_of(t.left, std::size_t(at * RATE), 4800, RATE, 32768).peak_hz(20, 20000);
        lowest = std::min(lowest, hz);
        highest = std::max(highest, hz);
    }
    // The full swing would be about 3600 cents. Half of that is asked for, because the 0.1 s
    // windows blur the ring's movement and need not fall on its extremes.
    EXPECT_GT(cents(highest, lowest), 1800.0);
}

// --- The envelope --------------------------------------------------------

// A4 at a sample rate of 44 kHz is 100 samples a cycle: the RMS level of
// each cycle is the envelope's, without ripple.
constexpr int ENVELOPE_RATE = 44000, CYCLE = 100;
// 1/440 s, about 2.3 ms: the finest step in which an envelope time can be read.
constexpr double CYCLE_S = double(CYCLE) / ENVELOPE_RATE;

// The time of the first cycle from `from_s` on whose level has reached
// `level` (rising) or fallen to it.
double crossing_s(const std::vector<double>& rms, double level, double from_s, bool rising) {
    for (std::size_t k = std::size_t(from_s / CYCLE_S); k < rms.size(); ++k)
        if (rising ? rms[k] >= level : rms[k] <= level) return double(k) * CYCLE_S;
    // A level never reached gives a time far beyond any render, so the ratio to the table can't
    // come near 1 and the case fails instead of passing by chance.
    return 1e9;
}

// stage is the index of the slider's byte in the patch, used directly to set it.
struct EnvelopeCase {
    const char* what;
    int stage; // A, D or R
    int slider;
};

const EnvelopeCase envelope_cases[] = {
    {"attack", A, 64},  {"attack", A, 96},  {"attack", A, 127},
    {"decay", D, 64},   {"decay", D, 96},   {"decay", D, 127},
    {"release", R, 64}, {"release", R, 96}, {"release", R, 127},
};

TEST(VoiceSound, EnvelopeTimesWithinFivePercentOfTheTable) {
    for (const EnvelopeCase& c : envelope_cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.slider));
        Patch p = plain();
        p.b[c.stage] = std::uint8_t(c.slider);
        // With the full sustain of plain() the decay would have nowhere to fall; at 0 it runs down
        // to silence.
        if (c.stage == D) p.b[S] = 0;
        const double release_at = 0.2;
        const double table = c.stage == A   ? attack_s(c.slider)
                             : c.stage == D ? decay_s(c.slider)
                                            : release_s(c.slider);
        // A fall is followed only as far as it is measured: -46 dB comes at 46/60, or 0.77, of the
        // table's time, and 0.85 leaves a margin. For a 12 s release that is about 9.4 s into a
        // render of 10.5 s, counting the 0.2 s before the key is let go.
        const double seconds = 0.3 + (c.stage == A ? table : table * 0.85);
        std::vector<Event> ev{{0.0, 69, true}};
        if (c.stage == R) ev.push_back({release_at, 69, false});
        const Take t = play(p, ev, seconds, ENVELOPE_RATE);
        const std::vector<double> rms = test::rms_track(t.left, CYCLE);
        // The decay is searched from this loudest cycle on. Starting at 0 could take a quiet cycle
        // of the attack for one that had already fallen.
        const auto top = std::max_element(rms.begin(), rms.end());
        const double full = *top;
        double measured = 0;
        if (c.stage == A) {
            // A straight rise: from 10% to 90% is 80% of its time.
            measured =
                (crossing_s(rms, 0.9 * full, 0, true) - crossing_s(rms, 0.1 * full, 0, true)) / 0.8;
        } else {
            // An exponential fall to within -60 dB: -6 dB to -46 dB is two thirds of it.
            const double from = c.stage == R ? release_at : double(top - rms.begin()) * CYCLE_S;
            measured = (crossing_s(rms, full * std::pow(10, -46 / 20.0), from, false) -
                        crossing_s(rms, full * std::pow(10, -6 / 20.0), from, false)) *
                       1.5;
        }
        EXPECT_NEAR(measured / table, 1.0, 0.05) << measured << " s against " << table << " s";
    }
}

TEST(VoiceSound, GateModeOpensAndClosesWithTheKeyWhateverTheEnvelope) {
    for (bool gate : {true, false}) {
        SCOPED_TRACE(gate ? "VCA GATE" : "VCA ENV");
        Patch p = plain();
        p.b[A] = 127; // 3 s
        p.b[R] = 127; // 12 s
        if (gate) p.b[SW2] |= VCA_GATE;
        const Take t = play(p, {{0.0, 69, true}, {3.5, 69, false}}, 3.6);
        const std::vector<double> rms = test::rms_track(t.left, RATE / 100); // 10 ms
        // Window k covers 10 ms from k * 10 ms. The key is held past the 3 s attack so that this
        // level is the full one in both modes. With the envelope in charge, 20 ms is under 1% of
        // the rise, and takes only about 0.1 dB off a 12 s release.
        const double steady = rms[340];                                      // 3.4 s
        if (gate) {
            EXPECT_GT(rms[2], 0.95 * steady) << "20 ms after the key";
            EXPECT_LT(rms[352], steady * 1e-3) << "20 ms after letting go";
        } else {
            EXPECT_LT(rms[2], 0.05 * steady);
            EXPECT_GT(rms[352], 0.9 * steady);
        }
    }
}

// --- After the voices ------------------------------------------------------

TEST(VoiceSound, TheFourHpfPositionsFromBassLiftToThinnest) {
    // C2's first partial against its sixteenth (65 Hz, 1046 Hz): a sawtooth's
    // fall of 1/16 is 24.1 dB.
    double tilt[4];
    for (int position = 0; position < 4; ++position) {
        Patch p = plain();
        // Assigned, not added with |=: the position bits already in plain() would mix with the new
        // ones.
        p.b[SW2] = hpf_bits(position) | VCA_GATE;
        const Take t = hold(p, 36, 1.5);
        const auto s = test::spectrum_of(t.left, 12000, 32768, RATE, 65536);
        const double f0 = note_hz(36);
        // A larger tilt means more bass against treble. The bands of 5 Hz each way hold one
        // partial apiece, the partials being 65 Hz apart.
        tilt[position] = db(s.peak(f0 - 5, f0 + 5) / s.peak(16 * f0 - 5, 16 * f0 + 5));
    }
    EXPECT_NEAR(tilt[1], 24.1, 1.5) << "position 1 is flat";
    EXPECT_GT(tilt[0], tilt[1] + 4.0) << "position 0 lifts the bass";
    EXPECT_LT(tilt[2], tilt[1] - 15.0);
    EXPECT_LT(tilt[3], tilt[2] - 15.0);
}

// The strongest rate at which the RMS level (windows of `w` samples) swings,
// 0.2 to 20 Hz.
double swing_hz(const std::vector<float>& x, std::size_t from, std::size_t w) {
    std::vector<double> env =
        test::rms_track(std::vector<float>(x.begin() + long(from), x.end()), w);
    // The mean is removed first; otherwise the steady level would outweigh a slow swing at the low
    // end of the search.
    double mean = 0;
    for (double e : env)
        mean += e / double(env.size());
    const double env_rate = double(RATE) / double(w);
    double best = 0, best_hz = 0;
    // The envelope is correlated with a rotating phasor at each trial rate. Ten seconds of sound
    // would give transform bins about 0.1 Hz apart, too coarse for 5% of 0.5 Hz (0.025 Hz), hence
    // the 0.002 Hz steps. With 600-sample windows there are 80 values a second, well over twice
    // the 20 Hz limit.
    for (double hz = 0.2; hz <= 20.0; hz += 0.002) {
        std::complex<double> sum = 0;
        for (std::size_t k = 0; k < env.size(); ++k)
            sum += (env[k] - mean) *
                   std::polar(1.0, -2.0 * std::numbers::pi * hz * double(k) / env_rate);
        if (std::abs(sum) > best) best = std::abs(sum), best_hz = hz;
    }
    return best_hz;
}

struct ChorusCase {
    const char* what;
    ChorusMode mode;
    double hz; // 0: no swing at all
};

const ChorusCase chorus_cases[] = {
    {"off", ChorusMode::off, 0.0},
    {"I", ChorusMode::I, 0.5},
    {"II", ChorusMode::II, 0.8},
    {"I and II", ChorusMode::both, 9.0},
};

TEST(VoiceSound, EachChorusModeSwingsAtItsRate) {
    // An 80 Hz sine, whose sum with itself delayed 1.5 to 5 ms grows weaker
    // the longer the delay: its level swings at the chorus's rate.
    for (const ChorusCase& c : chorus_cases) {
        SCOPED_TRACE(c.what);
        Chorus chorus(RATE);
        chorus.set(c.mode);
        std::vector<float> left(RATE * 10), right(RATE * 10);
        for (std::size_t k = 0; k < left.size(); ++k)
            chorus.process(0.25f *
                               float(std::sin(2.0 * std::numbers::pi * 80.0 * double(k) / RATE)),
                           left[k], right[k]);
        for (const std::vector<float>* side : {&left, &right}) {
            // 600 samples are exactly one cycle of 80 Hz at this rate, so the sine itself leaves
            // no ripple in the track. The first ten windows, 0.125 s, are left out below while the
            // delay line fills and settles.
            const std::vector<double> env = test::rms_track(*side, 600);
            const auto [lo, hi] = std::minmax_element(env.begin() + 10, env.end());
            if (c.hz == 0.0) {
                EXPECT_LT(db(*hi / *lo), 0.01);
                continue;
            }
            EXPECT_GT(db(*hi / *lo), 1.0);
            EXPECT_NEAR(swing_hz(*side, 6000, 600) / c.hz, 1.0, 0.05);
        }
    }
}

TEST(VoiceSound, ThePatchsChorusBitsChooseOffIAndII) {
    struct Case {
        std::uint8_t bits;
        double hz;
    } cases[] = {{CHORUS_OFF, 0.0}, {CHORUS_OFF | CHORUS_I, 0.0}, {CHORUS_I, 0.5}, {0, 0.8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.bits));
        Patch p = plain();
        p.b[SW1] = FT8 | SAW | c.bits;
        p.b[CUTOFF] = 38; // about 80 Hz: little but E2's fundamental passes
        p.b[SW2] |= VCA_GATE;
        const Take t = hold(p, 40, 8.0);
        if (c.hz == 0.0) {
            EXPECT_EQ(t.left, t.right);
        } else {
            EXPECT_NE(t.left, t.right);
            EXPECT_NEAR(swing_hz(t.left, 6000, 600) / c.hz, 1.0, 0.05);
        }
    }
}

// --- Voices ------------------------------------------------------------

TEST(VoiceSound, TheSeventhNoteTakesTheVoiceReleasedLongestAgoElseTheOldest) {
    // Six notes a whole tone apart (C4 .. A#4), then B4: the level of each
    // note's first partial afterwards tells which voice B4 took.
    const int six[] = {60, 62, 64, 66, 68, 70};
    struct Case {
        const char* what;
        std::vector<int> released; // in this order, before B4
        int taken;                 // the note whose voice B4 takes
    } cases[] = {
        {"all six held: the oldest", {}, 60},
        {"two released: the one released first", {64, 68}, 64},
        {"two released the other way round", {68, 64}, 68},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Patch p = plain();
        p.b[CUTOFF] = 70;
        // VCA_GATE is left clear here on purpose: in gate mode a released note would stop at once.
        // A 12 s release loses about 5 dB a second, so a note let go at 0.3 s is still within the
        // 6 dB allowed below.
        p.b[R] = 127; // released notes go on sounding, 12 s
        std::vector<Event> ev;
        for (int k = 0; k < 6; ++k)
            ev.push_back({0.01 * k, six[k], true});
        for (std::size_t k = 0; k < c.released.size(); ++k)
            ev.push_back({0.3 + 0.05 * double(k), c.released[k], false});
        ev.push_back({0.5, 71, true});
        const Take t = play(p, ev, 1.3);
        const auto s = test::spectrum_of(t.left, 36000, 24000, RATE, 65536);
        auto level = [&](int note) { return s.peak(note_hz(note) - 4, note_hz(note) + 4); };
        const double b4 = level(71);
        EXPECT_GT(b4, 0.0);
        for (int note : six) {
            SCOPED_TRACE(note);
            if (note == c.taken)
                EXPECT_LT(db(level(note) / b4), -40.0);
            else
                EXPECT_GT(db(level(note) / b4), -6.0);
        }
    }
}

// --- Clean sound -----------------------------------------------------------

struct AliasCase {
    const char* what;
    std::uint8_t sw1;
    std::uint8_t sw2;
    int pwm, sub;
    // The sub sounds an octave down, so its partials lie at multiples of half of C7's frequency;
    // cases that use it need 0.5, or its odd partials would be counted as aliases.
    double fundamental; // of what is measured, in parts of C7's frequency
};

const AliasCase alias_cases[] = {
    {"sawtooth", FT8 | SAW, 0, 0, 0, 1.0},
    {"square", FT8 | PULSE, PWM_MAN, 0, 0, 1.0},
    {"narrowest pulse", FT8 | PULSE, PWM_MAN, 127, 0, 1.0},
    {"pulse swept by the LFO", FT8 | PULSE, 0, 127, 0, 1.0},
    {"sub-oscillator", FT8, 0, 0, 127, 0.5},
    {"all three", FT8 | SAW | PULSE, PWM_MAN, 64, 127, 0.5},
};

TEST(VoiceSound, PartialsFoldedBackStaySixtyDecibelsUnderTheFundamentalAtC7) {
    const double c7 = note_hz(96);
    for (const AliasCase& c : alias_cases) {
        SCOPED_TRACE(c.what);
        Patch p = plain();
        p.b[SW1] = c.sw1 | CHORUS_OFF;
        p.b[SW2] |= c.sw2 | VCA_GATE;
        p.b[PWM] = std::uint8_t(c.pwm);
        p.b[SUB] = std::uint8_t(c.sub);
        p.b[RATE_] = 40;
        const Take t = hold(p, 96, 1.0);
        const auto s = test::spectrum_of(t.left, 9600, 32768, RATE, 65536);
        const double f0 = c7 * c.fundamental;
        const double fundamental = s.peak(f0 - 5, f0 + 5);
        // Everything in the audio band but the partials (and, swept by the
        // LFO, the pulse's sidebands beside them).
        double worst = 0, worst_hz = 0;
        for (std::size_t k = s.bin(20); k <= s.bin(20000); ++k) {
            const double hz = s.hz(double(k));
            const double n = std::round(hz / f0);
            // Skips what lies within 20 Hz of a true partial. The sawtooth's 14th, at 29302 Hz,
            // would fold to 18698 Hz, 139 Hz away from the 9th, and so is counted. Below half of
            // f0, n is 0 and everything counts.
            if (n >= 1 && std::fabs(hz - n * f0) < 20) continue;
            if (s.mag[k] > worst) worst = s.mag[k], worst_hz = hz;
        }
        EXPECT_LT(db(worst / fundamental), -60.0) << "at " << worst_hz << " Hz";
        RecordProperty(std::string("alias_db_") + c.what, std::to_string(db(worst / fundamental)));
    }
}

TEST(VoiceSound, SixVoicesWithEveryLevelAtTheTopStayBelowFullScale) {
    Patch p{};
    // The sliders are the first 16 bytes; the switch bytes are set apart, since 127 there would
    // turn on contradictory bits.
    for (int k = 0; k < 16; ++k)
        p.b[k] = 127;
    p.b[A] = 0;                        // at once at the peak
    p.b[SW1] = FT16 | SAW | PULSE;     // chorus II on
    p.b[SW2] = hpf_bits(0) | VCA_GATE; // the bass lifted
    for (std::uint8_t sw1 :
         {std::uint8_t(FT16 | SAW | PULSE), std::uint8_t(FT16 | SAW | PULSE | CHORUS_OFF)}) {
        p.b[SW1] = sw1;
        std::vector<Event> ev;
        for (int note : {24, 36, 43, 48, 52, 55})
            ev.push_back({0.0, note, true});
        const Take t = play(p, ev, 3.0);
        float peak = 0;
        for (const std::vector<float>* side : {&t.left, &t.right})
            for (float v : *side)
                peak = std::max(peak, std::fabs(v));
        EXPECT_LT(peak, 1.0f);
        // Guards the check above: a synth that was silent or far too quiet would stay below full
        // scale as well.
        EXPECT_GT(peak, 0.5f) << "and loud";
        RecordProperty("peak", std::to_string(peak));
    }
}

// The largest change of slope (second difference) in a stretch, against the
// sound's largest level: a click is a jump, far above what any note's own
// shape gives.
double roughness(const std::vector<float>& x, std::size_t from, std::size_t to) {
    // A smooth sine gives (2 pi f / rate) squared: about 0.0026 at 388 Hz. A jump shows at nearly
    // its full height, so one of a tenth of the peak gives about 0.1, five times the 0.02 allowed.
    // The floor of 1e-9 below makes silence return 0 instead of dividing by zero.
    double worst = 0, peak = 0;
    for (std::size_t k = from + 1; k + 1 < to; ++k) {
        worst = std::max(worst, double(std::fabs(x[k + 1] - 2 * x[k] + x[k - 1])));
        peak = std::max(peak, double(std::fabs(x[k])));
    }
    return worst / std::max(peak, 1e-9);
}

TEST(VoiceSound, NoClickWhenANoteStartsEndsOrTakesAVoice) {
    Patch p = plain();
    p.b[CUTOFF] = 60; // a dull sound, whose own slope changes little
    p.b[A] = 0;       // the fastest envelope: 1.5 ms
    p.b[R] = 0;
    struct Case {
        const char* what;
        std::vector<Event> events;
        // The window must enclose the last event, the one under test, and end within the 0.5 s
        // rendered. The third case first fills all six voices so that the seventh note has to take
        // one.
        double from_s, to_s;
    } cases[] = {
        {"start", {{0.1, 48, true}}, 0.05, 0.2},
        {"end", {{0.0, 48, true}, {0.3, 48, false}}, 0.25, 0.4},
        {"a voice taken while it sounds",
         {{0.0, 36, true},
          {0.0, 40, true},
          {0.0, 43, true},
          {0.0, 48, true},
          {0.0, 52, true},
          {0.0, 55, true},
          {0.3, 60, true}},
         0.25,
         0.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Take t = play(p, c.events, 0.5);
        EXPECT_LT(roughness(t.left, std::size_t(c.from_s * RATE), std::size_t(c.to_s * RATE)),
                  0.02);
    }
}

TEST(VoiceSound, NoClickWhenTheChorusOrTheHpfIsSwitchedWhileANoteSounds) {
    struct Case {
        const char* what;
        std::uint8_t sw1_from, sw1_to, sw2_from, sw2_to;
    } cases[] = {
        {"chorus off to II", FT8 | SAW | CHORUS_OFF, FT8 | SAW, hpf_bits(1), hpf_bits(1)},
        {"chorus I to off", FT8 | SAW | CHORUS_I, FT8 | SAW | CHORUS_OFF, hpf_bits(1), hpf_bits(1)},
        {"HPF 1 to 3", FT8 | SAW | CHORUS_OFF, FT8 | SAW | CHORUS_OFF, hpf_bits(1), hpf_bits(3)},
        {"HPF 3 to 0", FT8 | SAW | CHORUS_OFF, FT8 | SAW | CHORUS_OFF, hpf_bits(3), hpf_bits(0)},
        {"sawtooth off", FT8 | SAW | PULSE | CHORUS_OFF, FT8 | PULSE | CHORUS_OFF, hpf_bits(1),
         hpf_bits(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Patch p = plain();
        p.b[CUTOFF] = 60;
        p.b[SW1] = c.sw1_from;
        p.b[SW2] = c.sw2_from | VCA_GATE;
        // play() can't change a patch during a note, so the synth is driven by hand: half a
        // second, the switch, half a second more into the same buffers. The join is at sample
        // 24000, and the check covers 50 ms on either side of it.
        Synth synth(RATE);
        synth.set_patch(p.b);
        synth.note_on(48, 100);
        std::vector<float> l(RATE), r(RATE);
        synth.render(l.data(), r.data(), RATE / 2);
        synth.set_parameter(SW1, c.sw1_to);
        // A parameter replaces the whole byte, so the gate bit has to be sent again; without it
        // the VCA's mode would change along with the HPF.
        synth.set_parameter(SW2, c.sw2_to | VCA_GATE);
        synth.render(l.data() + RATE / 2, r.data() + RATE / 2, RATE / 2);
        EXPECT_LT(roughness(l, RATE / 2 - 2400, RATE / 2 + 2400), 0.02);
        EXPECT_LT(roughness(r, RATE / 2 - 2400, RATE / 2 + 2400), 0.02);
    }
}

TEST(VoiceSound, TheSameInputGivesTheSameSamplesAndSilenceAfterTheRelease) {
    Patch p = plain();
    p.b[NOISE] = 80;
    p.b[SW1] = FT8 | SAW | PULSE; // chorus II
    p.b[DCO_LFO] = 30;
    p.b[R] = 40;
    const std::vector<Event> ev{
        {0.0, 48, true}, {0.0, 55, true}, {0.5, 48, false}, {0.5, 55, false}};
    // Two separate synths, with noise and chorus on, must agree exactly: nothing may depend on a
    // random start or on state kept between instances.
    const Take a = play(p, ev, 2.0), b = play(p, ev, 2.0);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
    Synth synth(RATE);
    synth.set_patch(p.b);
    EXPECT_TRUE(synth.silent());
    synth.note_on(48, 100);
    std::vector<float> l(RATE), r(RATE);
    synth.render(l.data(), r.data(), RATE / 2);
    EXPECT_FALSE(synth.silent());
    synth.note_off(48);
    synth.render(l.data(), r.data(), RATE);
    EXPECT_TRUE(synth.silent()) << "release 40 is " << release_s(40) << " s";
    // Overwrites only the first tenth of a second of the buffers. The loop below reads just that
    // part, as the rest still holds the release.
    synth.render(l.data(), r.data(), RATE / 10);
    float tail = 0;
    for (int k = 0; k < RATE / 10; ++k)
        tail = std::max({tail, std::fabs(l[std::size_t(k)]), std::fabs(r[std::size_t(k)])});
    EXPECT_LT(db(tail), -100.0);
}

TEST(VoiceSound, AnyPatchAndAnyNotesStayFiniteBelowFullScaleAndEndInSilence) {
    // Random bytes (switch bits the instrument never sends among them),
    // notes and parameter changes at the sample rates render takes.
    std::mt19937 random(106);
    for (int rate : {8000, 48000, 192000}) {
        for (int round = 0; round < 40; ++round) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, round " + std::to_string(round));
            Synth synth(rate);
            std::uint8_t body[PATCH_BYTES];
            for (std::uint8_t& b : body)
                b = std::uint8_t(random() & 0xFF); // bit 7 too: it is ignored
            body[R] &= 0x3F;                       // a release that ends within the render
            synth.set_patch(body);
            std::vector<float> l(std::size_t(rate / 10)), r(l.size());
            float peak = 0;
            bool finite = true;
            // Eight notes over six voices force some to be taken while sounding; the last four
            // steps release everything. The parameters go on changing throughout, at a tenth of a
            // second a step.
            for (int step = 0; step < 12; ++step) {
                const int note = int(random() % 128);
                if (step < 8)
                    synth.note_on(note, 1 + int(random() % 127));
                else
                    synth.all_notes_off();
                synth.set_parameter(int(random() % 16), std::uint8_t(random() % 128));
                synth.render(l.data(), r.data(), int(l.size()));
                for (std::size_t k = 0; k < l.size(); ++k) {
                    // Tracked separately because std::max skips a NaN: it compares false with the
                    // peak so far, which would then look normal.
                    finite = finite && std::isfinite(l[k]) && std::isfinite(r[k]);
                    peak = std::max({peak, std::fabs(l[k]), std::fabs(r[k])});
                }
            }
            EXPECT_TRUE(finite);
            EXPECT_LT(peak, 1.0f);
            // The random changes above may have set a long release again, past the limit put on
            // the first patch. With the shortest one, silence must come within the 40 further
            // blocks, 4 s.
            synth.set_parameter(R, 0);
            for (int k = 0; k < 40 && !synth.silent(); ++k)
                synth.render(l.data(), r.data(), int(l.size()));
            EXPECT_TRUE(synth.silent());
        }
    }
}

} // namespace
} // namespace tw::voice
