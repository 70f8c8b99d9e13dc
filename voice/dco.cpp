#include "voice/dco.h"

namespace tw::voice {

void Dco::jump(float height, double since) {
    if (height == 0.0f) return;
    const BlepTable& t = blep_table();
    if (since < 0.0) since = 0.0;
    if (since >= 1.0) since = 0.999999;
    for (int k = -BLEP_HALF; k < BLEP_HALF; ++k)
        ring_[(n_ + unsigned(k)) % RING] += height * t.residual(k + since);
}

float Dco::next(double step, float width, const DcoLevels& level) {
    double p = phase_ + step;
    // The pulse falls where the phase passes its width, the sawtooth resets
    // and the pulse rises where it passes one, and the sub-oscillator turns
    // over at every reset.
    if (pulse_high_ && p >= width) {
        jump(-2.0f * level.pulse, (p - width) / step);
        pulse_high_ = false;
    }
    if (p >= 1.0) {
        p -= 1.0;
        const double since = p / step;
        jump(-2.0f * level.saw, since);
        if (!pulse_high_) {
            jump(2.0f * level.pulse, since);
            pulse_high_ = true;
        }
        sub_high_ = !sub_high_;
        jump(sub_high_ ? 2.0f * level.sub : -2.0f * level.sub, since);
        if (p >= width) {
            jump(-2.0f * level.pulse, (p - width) / step);
            pulse_high_ = false;
        }
    }
    phase_ = p;
    // Each part without its mean, so that a note starts and ends on no
    // offset: the pulse's mean moves with its width.
    const float saw = float(2.0 * p - 1.0);
    const float pulse = (pulse_high_ ? 1.0f : -1.0f) - (2.0f * width - 1.0f);
    const float sub = sub_high_ ? 1.0f : -1.0f;
    ring_[n_ % RING] += level.saw * saw + level.pulse * pulse + level.sub * sub;
    const unsigned out = (n_ - BLEP_HALF) % RING;
    const float y = ring_[out];
    ring_[out] = 0.0f;
    ++n_;
    return y;
}

void Dco::quiet() {
    for (float& v : ring_)
        v = 0.0f;
}

} // namespace tw::voice
