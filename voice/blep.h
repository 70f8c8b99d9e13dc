// Band-limited steps for the DCO. A jump of the naive waveform (the
// sawtooth's reset, the pulse's edges, the sub-oscillator's) is smoothed by
// adding the difference between a band-limited step and the ideal one over
// the samples around it, so the partials above half the sample rate that
// would fold back into the audio band are taken out. The band-limited step is
// a windowed sinc's integral, linear in phase: the DCO's output comes
// BLEP_HALF samples late.
#pragma once

namespace tw::voice {

constexpr int BLEP_HALF = 16;       // samples on each side of a jump
constexpr int BLEP_OVERSAMPLE = 64; // table points a sample
constexpr int BLEP_POINTS = 2 * BLEP_HALF * BLEP_OVERSAMPLE + 1;

// The band-limited step minus the ideal step, at offsets -BLEP_HALF ..
// BLEP_HALF samples from the jump.
class BlepTable {
  public:
    BlepTable();
    // At `x` samples from the jump, -BLEP_HALF <= x < BLEP_HALF.
    float residual(double x) const {
        const double p = (x + BLEP_HALF) * BLEP_OVERSAMPLE;
        const int k = int(p);
        const float f = float(p - k);
        return step_[k] + f * (step_[k + 1] - step_[k]) - (x >= 0.0 ? 1.0f : 0.0f);
    }

  private:
    float step_[BLEP_POINTS + 1]; // the band-limited step, continuous, so it interpolates
};

const BlepTable& blep_table();

} // namespace tw::voice
