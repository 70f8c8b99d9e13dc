// The VCF: four one-pole low-pass stages in a loop with negative feedback
// (24 dB/octave), solved without a sample's delay in the loop so that it
// stays in tune up to the top of the range; a soft saturation at its input
// holds the self-oscillation that the feedback starts at 4 to a sine of
// steady level.
#pragma once

namespace tw::voice {

// tanh's shape, cheaper: exact at 0, within 2% below |x| = 3, then flat.
inline float soft_clip(float x) {
    if (x > 3.0f) return 1.0f;
    if (x < -3.0f) return -1.0f;
    const float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

class Ladder {
  public:
    // `g` is tan(pi * cutoff / sample rate), `k` the feedback (0 to about 4.3).
    float process(float x, float g, float k) {
        const float a = g / (1.0f + g); // each stage: y = a * in + b * state
        const float b = 1.0f - a;
        const float a2 = a * a, a4 = a2 * a2;
        const float fed = a2 * a * b * s_[0] + a2 * b * s_[1] + a * b * s_[2] + b * s_[3];
        const float u = soft_clip((x - k * fed) / (1.0f + k * a4));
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
    float s_[4] = {};
};

} // namespace tw::voice
