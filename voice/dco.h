// One voice's DCO: a sawtooth, a pulse of any width and a square
// sub-oscillator an octave below, all from one phase, their jumps
// band-limited (voice/blep.h). Its output comes BLEP_HALF samples late.
#pragma once

#include "voice/blep.h"

namespace tw::voice {

struct DcoLevels {
    float saw = 0, pulse = 0, sub = 0;
};

class Dco {
  public:
    // The next sample: the phase advanced by `step` cycles (below 0.5), the
    // pulse high for `width` of the cycle.
    float next(double step, float width, const DcoLevels& level);
    // Back to silence (a voice that has ended), the phase kept: the DCOs of
    // the instrument run on whether a key is held or not.
    void quiet();

  private:
    void jump(float height, double since); // a jump `since` samples ago (0..1)

    static constexpr int RING = 64; // more than 2 * BLEP_HALF + 1
    double phase_ = 0.0;
    bool pulse_high_ = true;
    bool sub_high_ = true;
    unsigned n_ = 0;
    float ring_[RING] = {};
};

} // namespace tw::voice
