// The VCF: four one-pole low-pass stages in a loop with negative feedback
// (24 dB/octave), solved without a sample's delay in the loop so that it
// stays in tune up to the top of the range; a soft saturation at its input
// holds the self-oscillation that the feedback starts at 4 to a sine of
// steady level. Below that the loop is linear.
#pragma once

#include <cmath>

namespace tw::voice {

// tanh's shape, cheaper: exact at 0, within 2.5% up to 3, where it reaches
// 1 with its slope gone to nothing, then flat. Rises all the way.
inline float smooth_step_clip(float x) {
    if (x >= 3.0f) return 1.0f;
    const float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

// Unchanged up to `knee`, then bent smoothly (the slope goes on unbroken)
// towards `ceiling`, held there from three times its distance past the knee
// on. Sound below the knee stays clean: no new partials that would fold back.
inline float knee_clip(float x, float knee, float ceiling) {
    const float a = std::fabs(x);
    if (a <= knee) return x;
    const float y = knee + (ceiling - knee) * smooth_step_clip((a - knee) / (ceiling - knee));
    return x < 0.0f ? -y : y;
}

class Ladder {
  public:
    // `g` is tan(pi * cutoff / sample rate), `k` the feedback (0 to about 4.3).
    float process(float x, float g, float k) {
        const float a = g / (1.0f + g); // each stage: y = a * in + b * state
        const float b = 1.0f - a;
        const float a2 = a * a, a4 = a2 * a2;
        const float fed = a2 * a * b * s_[0] + a2 * b * s_[1] + a * b * s_[2] + b * s_[3];
        const float u = knee_clip((x - k * fed) / (1.0f + k * a4), KNEE, CEILING);
        float in = u;
        for (float& s : s_) {
            const float v = (in - s) * a;
            const float y = v + s;
            s = y + v;
            in = y;
        }
        return in;
    }
    void quiet() { s_[0] = s_[1] = s_[2] = s_[3] = 0.0f; }

  private:
    static constexpr float KNEE = 1.0f, CEILING = 2.0f; // what a voice's mix stays under
    float s_[4] = {};
};

} // namespace tw::voice
