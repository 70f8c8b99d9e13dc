// What each slider value (0..127) and switch setting of the Juno-106 means
// as a physical quantity, the one place for it. Every figure says where it
// comes from:
//   "service notes" - published in the instrument's service notes or its
//                     specifications as they are usually quoted, second-hand
//                     (no primary source at hand): kept until something
//                     better is known;
//   "owners"        - owners' measurements published second-hand;
//   "chosen"        - nothing published that we know of: a smooth, monotonic
//                     curve of our own, to be corrected against an instrument.
// The owner's own instrument is the reference; this voice is a sketch of its
// design.
#pragma once

#include <cmath>

namespace tw::voice {

// A slider value as a fraction of its travel, 0 to 1.
constexpr double travel(int v) {
    return (v < 0 ? 0 : v > 127 ? 127 : v) / 127.0;
}

// Between lo and hi, evenly in ratio (equal steps are equal factors).
inline double exponential(int v, double lo, double hi) {
    return lo * std::pow(hi / lo, travel(v));
}

// LFO Rate: 0.1 Hz to 20 Hz, exponential. Chosen.
constexpr double LFO_RATE_LOW_HZ = 0.1, LFO_RATE_HIGH_HZ = 20.0;
inline double lfo_rate_hz(int v) {
    return exponential(v, LFO_RATE_LOW_HZ, LFO_RATE_HIGH_HZ);
}

// LFO Delay: 0 to 3 s after a note starts with no other key held; the LFO's
// depth stays at nothing for the first half of it and rises in a straight
// line to full over the second half. Chosen (curve: square law).
constexpr double LFO_DELAY_MAX_S = 3.0;
constexpr double lfo_delay_s(int v) {
    return LFO_DELAY_MAX_S * travel(v) * travel(v);
}

// DCO LFO: the pitch swing at the LFO's peaks, up to +-400 cents at the top
// (owners). Linear in the slider: chosen.
constexpr double DCO_LFO_MAX_CENTS = 400.0;
constexpr double dco_lfo_cents(int v) {
    return DCO_LFO_MAX_CENTS * travel(v);
}

// PWM: the pulse's width (the part of the cycle it is high). With PWM MAN the
// slider sets it from a square (50%) at 0 to 5% at the top; with PWM LFO the
// LFO sweeps it between 50% and that width. Chosen.
constexpr double PULSE_WIDTH_SQUARE = 0.5, PULSE_WIDTH_NARROWEST = 0.05;
constexpr double pulse_width(double depth) {
    return PULSE_WIDTH_SQUARE - (PULSE_WIDTH_SQUARE - PULSE_WIDTH_NARROWEST) * depth;
}
constexpr double pwm_depth(int v) {
    return travel(v);
}

// Noise level and Sub Level: 0 to the sawtooth's own level, linear. Chosen.
constexpr double noise_level(int v) {
    return travel(v);
}
constexpr double sub_level(int v) {
    return travel(v);
}

// VCF Cutoff: about 5 Hz to 50 kHz over the slider's travel (service notes),
// exponential (chosen). Above the audio band it is held below half the
// sample rate.
constexpr double CUTOFF_LOW_HZ = 5.0, CUTOFF_HIGH_HZ = 50000.0;
inline double cutoff_octaves(int v) {
    return std::log2(CUTOFF_HIGH_HZ / CUTOFF_LOW_HZ) * travel(v);
}

// Resonance: the ladder's feedback, 0 to 4.3; the filter rings into a sine
// at 4 and above (the top tenth of the slider). Linear: chosen.
constexpr double RESONANCE_MAX = 4.3;
constexpr double resonance(int v) {
    return RESONANCE_MAX * travel(v);
}
// The ladder loses its pass band's level as the resonance rises, by 1 / (1 +
// feedback); half of that is made up at the filter's input. Chosen.
constexpr double RESONANCE_MAKEUP = 0.5;

// VCF Env: the envelope's full swing moves the cutoff up to 10 octaves
// (down with ENV -). VCF LFO: the LFO's peaks move it up to 3 octaves each
// way. VCF KYBD: the cutoff follows the key from not at all to one octave an
// octave at the top, about C4. All linear, chosen.
constexpr double VCF_ENV_MAX_OCTAVES = 10.0;
constexpr double VCF_LFO_MAX_OCTAVES = 3.0;
constexpr int KEY_FOLLOW_CENTRE = 60; // C4
constexpr double vcf_env_octaves(int v) {
    return VCF_ENV_MAX_OCTAVES * travel(v);
}
constexpr double vcf_lfo_octaves(int v) {
    return VCF_LFO_MAX_OCTAVES * travel(v);
}
constexpr double vcf_key_follow(int v) {
    return travel(v);
}

// VCA Level: the voice's gain, -20 dB at 0 to 0 dB at the top, even in dB.
// Chosen.
constexpr double VCA_LEVEL_RANGE_DB = 20.0;
inline double vca_level(int v) {
    return std::pow(10.0, (travel(v) - 1.0) * VCA_LEVEL_RANGE_DB / 20.0);
}

// Attack: about 1.5 ms to 3 s from nothing to the peak, in a straight line.
// Decay and Release: about 1.5 ms to 12 s (the specifications as usually
// quoted; no primary source found), exponential falls whose time is that to
// come within a thousandth (-60 dB) of where they go. Exponential in the
// slider: chosen.
constexpr double ATTACK_LOW_S = 0.0015, ATTACK_HIGH_S = 3.0;
constexpr double DECAY_LOW_S = 0.0015, DECAY_HIGH_S = 12.0;
constexpr double RELEASE_LOW_S = 0.0015, RELEASE_HIGH_S = 12.0;
constexpr double FALL_RATIO = 1e-3; // what "come within" means for decay and release
inline double attack_s(int v) {
    return exponential(v, ATTACK_LOW_S, ATTACK_HIGH_S);
}
inline double decay_s(int v) {
    return exponential(v, DECAY_LOW_S, DECAY_HIGH_S);
}
inline double release_s(int v) {
    return exponential(v, RELEASE_LOW_S, RELEASE_HIGH_S);
}

// Sustain: the level the decay falls to, 0 to the peak, linear. Chosen.
constexpr double sustain_level(int v) {
    return travel(v);
}

// VCA GATE: the VCA opens and closes with the key, in 2 ms either way so
// that neither clicks. Chosen.
constexpr double GATE_RAMP_S = 0.002;

// Range 16', 8', 4': one octave down, the key's own pitch (A4 = 440 Hz at
// 8'), one octave up (the instrument's footage). The sub-oscillator: a
// square one octave below the DCO (the instrument's design).
constexpr double A4_HZ = 440.0;
constexpr int A4_NOTE = 69;

// The HPF after the voices, one for the summed output (service notes): four
// positions, 0 lifting the bass (the instrument's design); the figures are
// chosen:
// 0 a shelf of +6 dB below 100 Hz, 1 flat, 2 and 3 a 12 dB/octave high-pass
// at 240 Hz and 720 Hz.
constexpr double HPF_SHELF_HZ = 100.0, HPF_SHELF_DB = 6.0;
constexpr double HPF_POSITION_2_HZ = 240.0, HPF_POSITION_3_HZ = 720.0;

// The chorus: a bucket-brigade delay swept by a triangle, the two sides of
// the stereo output swept in opposite directions. Chorus I about 0.5 Hz,
// chorus II about 0.8 Hz, the same depth, the delay sweeping about 1.5 to
// 5 ms (owners); I and II together a fast, shallow vibrato near 8 to 10 Hz
// (measured on the sibling model, owners): 9 Hz, the delay 3.0 to 3.5 ms
// (depth chosen). The delayed signal's bandwidth (the bucket brigade's
// filters) 9 kHz: chosen. Wet and dry mixed equally: chosen.
constexpr double CHORUS_I_HZ = 0.5, CHORUS_II_HZ = 0.8, CHORUS_BOTH_HZ = 9.0;
constexpr double CHORUS_DELAY_LOW_S = 0.0015, CHORUS_DELAY_HIGH_S = 0.005;
constexpr double CHORUS_BOTH_LOW_S = 0.0030, CHORUS_BOTH_HIGH_S = 0.0035;
constexpr double CHORUS_BANDWIDTH_HZ = 9000.0;

} // namespace tw::voice
