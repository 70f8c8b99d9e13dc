// The simulated Juno-106's sound: patch bytes, notes and parameter changes
// in, samples out. It knows no host, window or MIDI port; what plays it
// (the live audio output, the render command) calls it from one thread at a
// time.
//
// Six voices, each a DCO (sawtooth, pulse, a square sub-oscillator an octave
// below, the one noise source), a 24 dB/octave resonant low-pass VCF, an
// ADSR envelope and a VCA; one LFO for all of them; after the voices the
// HPF and the stereo chorus. The slider tables are in voice/tables.h.
#pragma once

#include <cstdint>
#include <memory>

namespace tw::voice {

constexpr int VOICES = 6;
constexpr int PATCH_BYTES = 18; // the 16 slider values, SW1, SW2, in the patch dump's order
constexpr int PARAM_SW1 = 16;   // the parameter change's numbers of the two switch bytes
constexpr int PARAM_SW2 = 17;

struct SynthState;

class Synth {
  public:
    explicit Synth(double sample_rate);
    ~Synth();
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;

    // The 16 slider bytes 0..127, SW1, SW2, in the dump's order; takes effect
    // at once, also on the notes sounding.
    void set_patch(const std::uint8_t body[PATCH_BYTES]);
    // One slider (0..15) or switch byte (16 SW1, 17 SW2), numbered as the
    // Juno-106's parameter change numbers them; others are ignored.
    void set_parameter(int index, std::uint8_t value);
    // MIDI note numbers (60 = C4); the Juno-106 has no velocity: velocity 0
    // is a note-off, any other plays the same.
    void note_on(int note, int velocity);
    void note_off(int note);
    void all_notes_off(); // every voice released, as the keys let go
    // Writes (does not add to) `frames` samples on each side. No allocation,
    // no lock, no system call.
    void render(float* left, float* right, int frames);
    // Every voice released and decayed, and the chorus's tail gone.
    bool silent() const;

    double sample_rate() const;

  private:
    std::unique_ptr<SynthState> s_;
};

} // namespace tw::voice
