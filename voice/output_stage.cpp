#include "voice/output_stage.h"

#include "voice/ladder.h"
#include "voice/tables.h"

#include <cmath>
#include <numbers>

namespace tw::voice {

void Hpf::set(int position, double sample_rate) {
    position_ = position;
    const double hz = position == 0   ? HPF_SHELF_HZ
                      : position == 2 ? HPF_POSITION_2_HZ
                                      : HPF_POSITION_3_HZ;
    g_ = float(std::tan(std::numbers::pi * hz / sample_rate));
    r2_ = float(std::numbers::sqrt2); // 2R for a Butterworth Q of 1/sqrt(2)
    h_ = 1.0f / (1.0f + r2_ * g_ + g_ * g_);
    shelf_ = float(std::pow(10.0, HPF_SHELF_DB / 20.0) - 1.0);
}

float Hpf::process(float x) {
    const float hp = (x - (r2_ + g_) * s1_ - s2_) * h_;
    const float bp = g_ * hp + s1_;
    s1_ = g_ * hp + bp;
    const float lp = g_ * bp + s2_;
    s2_ = g_ * bp + lp;
    switch (position_) {
    case 0:
        return x + shelf_ * lp;
    case 1:
        return x;
    default:
        return hp;
    }
}

Chorus::Chorus(double sample_rate) : rate_(sample_rate) {
    unsigned size = 1;
    while (size < unsigned(sample_rate * CHORUS_DELAY_HIGH_S) + 8)
        size *= 2;
    line_.assign(size, 0.0f);
    mask_ = size - 1;
    band_ = float(1.0 - std::exp(-2.0 * std::numbers::pi * CHORUS_BANDWIDTH_HZ / sample_rate));
    set(ChorusMode::off);
}

void Chorus::set(ChorusMode mode) {
    mode_ = mode;
    const bool both = mode == ChorusMode::both;
    step_ = (both ? CHORUS_BOTH_HZ : mode == ChorusMode::I ? CHORUS_I_HZ : CHORUS_II_HZ) / rate_;
    low_ = float((both ? CHORUS_BOTH_LOW_S : CHORUS_DELAY_LOW_S) * rate_);
    high_ = float((both ? CHORUS_BOTH_HIGH_S : CHORUS_DELAY_HIGH_S) * rate_);
}

float Chorus::read(float delay) const {
    const unsigned whole = unsigned(delay);
    const float frac = delay - float(whole);
    const float near = line_[(write_ - whole) & mask_];
    const float far = line_[(write_ - whole - 1) & mask_];
    return near + frac * (far - near);
}

void Chorus::process(float x, float& left, float& right) {
    f1_ += band_ * (x - f1_);
    f2_ += band_ * (f1_ - f2_);
    line_[write_ & mask_] = f2_;
    if (mode_ == ChorusMode::off) {
        left = right = x;
    } else {
        // The triangle, -1 to 1 and back over a cycle.
        const float tri = float(phase_ < 0.5 ? 4.0 * phase_ - 1.0 : 3.0 - 4.0 * phase_);
        const float mid = 0.5f * (low_ + high_), half = 0.5f * (high_ - low_);
        left = x + read(mid + half * tri);
        right = x + read(mid - half * tri);
        phase_ += step_;
        if (phase_ >= 1.0) phase_ -= 1.0;
    }
    ++write_;
}

float soft_limit(float x) { return knee_clip(x, 0.7f, 0.999f); }

} // namespace tw::voice
