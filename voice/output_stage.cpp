/*
 * Filters the mono sum, spreads it to left and right and bends its peaks below full scale.
 * Changing a position or mode mostly sets targets; the per-sample calls then move the gains,
 * tuning and sweep towards them by a fixed share of the remaining distance. Filter states and the
 * delay line carry over between samples, so each process call must be made once per sample, in
 * order.
 */
#include "voice/output_stage.h"

#include "voice/ladder.h"
#include "voice/tables.h"

#include <cmath>
#include <numbers>

namespace tw::voice {

namespace {

constexpr double GLIDE_S = 0.005; // a switch's change reaches the sound over about this

float glide_share(double sample_rate) {
    // At 48000 Hz this is about 1/240 a sample, so 240 samples cover some 63% of a change.
    return float(1.0 - std::exp(-1.0 / (GLIDE_S * sample_rate)));
}

float tuning(double hz, double sample_rate) {
    return float(std::tan(std::numbers::pi * hz / sample_rate));
}

} // namespace

void Hpf::Svf::tune(float tan_g) {
    g = tan_g;
    h = 1.0f / (1.0f + float(std::numbers::sqrt2) * g + g * g); // Butterworth: Q = 1/sqrt(2)
}

void Hpf::Svf::run(float x, float& low, float& high) {
    high = (x - (float(std::numbers::sqrt2) + g) * s1 - s2) * h;
    const float band = g * high + s1;
    // Both states are advanced only after the outputs that use their old values are known;
    // reordering these lines changes the filter.
    s1 = g * high + band;
    low = g * band + s2;
    s2 = g * band + low;
}

Hpf::Hpf(double sample_rate) : rate_(sample_rate), glide_(glide_share(sample_rate)) {
    shelf_.tune(tuning(HPF_SHELF_HZ, sample_rate));
    // Less one, because the shelf's low band is added to a signal that already holds it once.
    shelf_gain_ = float(std::pow(10.0, HPF_SHELF_DB / 20.0) - 1.0);
    g_ = g_to_ = tuning(HPF_POSITION_2_HZ, sample_rate);
    high_.tune(g_);
    set(1);
}

void Hpf::set(int position) {
    lift_to_ = position == 0 ? 1.0f : 0.0f;
    cut_to_ = position >= 2 ? 1.0f : 0.0f;
    // Positions 0 and 1 leave the tuning alone, so the high-pass fades out without sweeping.
    if (position >= 2) g_to_ = tuning(position == 2 ? HPF_POSITION_2_HZ : HPF_POSITION_3_HZ, rate_);
}

float Hpf::process(float x) {
    lift_ += glide_ * (lift_to_ - lift_);
    cut_ += glide_ * (cut_to_ - cut_);
    if (g_ != g_to_) {
        g_ += glide_ * (g_to_ - g_);
        if (std::fabs(g_ - g_to_) < 1e-7f) g_ = g_to_;
        high_.tune(g_);
    }
    float low = 0, high = 0, unused = 0;
    // Both filters run in every position, so their states already follow the sound when one is
    // faded in.
    shelf_.run(x, low, unused);
    high_.run(x, unused, high);
    const float flat = x + lift_ * shelf_gain_ * low;
    return flat + cut_ * (high - flat);
}

Chorus::Chorus(double sample_rate) : rate_(sample_rate) {
    unsigned size = 1;
    // A power of two lets a mask wrap the index.
    while (size < unsigned(sample_rate * CHORUS_DELAY_HIGH_S) + 8)
        size *= 2;
    line_.assign(size, 0.0f);
    mask_ = size - 1;
    band_ = float(1.0 - std::exp(-2.0 * std::numbers::pi * CHORUS_BANDWIDTH_HZ / sample_rate));
    glide_ = glide_share(sample_rate);
    set(ChorusMode::off);
    mid_ = mid_to_, half_ = half_to_;
}

void Chorus::set(ChorusMode mode) {
    mode_ = mode;
    const bool both = mode == ChorusMode::both;
    // Off keeps mode II's rate, so the sweep goes on moving while the wet signal fades.
    step_ = (both ? CHORUS_BOTH_HZ : mode == ChorusMode::I ? CHORUS_I_HZ : CHORUS_II_HZ) / rate_;
    const double low = (both ? CHORUS_BOTH_LOW_S : CHORUS_DELAY_LOW_S) * rate_;
    const double high = (both ? CHORUS_BOTH_HIGH_S : CHORUS_DELAY_HIGH_S) * rate_;
    mid_to_ = float(0.5 * (low + high));
    half_to_ = float(0.5 * (high - low));
    wet_to_ = mode == ChorusMode::off ? 0.0f : 1.0f;
}

float Chorus::read(float delay) const {
    const unsigned whole = unsigned(delay);
    const float frac = delay - float(whole);
    // The unsigned subtraction may wrap below zero; the mask still finds the right place.
    const float near = line_[(write_ - whole) & mask_];
    const float far = line_[(write_ - whole - 1) & mask_];
    return near + frac * (far - near);
}

void Chorus::process(float x, float& left, float& right) {
    f1_ += band_ * (x - f1_);
    f2_ += band_ * (f1_ - f2_);
    // Written even when the chorus is off, so switching it on finds recent sound in the line.
    line_[write_ & mask_] = f2_;
    wet_ += glide_ * (wet_to_ - wet_);
    if (wet_ < 1e-6f && wet_to_ == 0.0f) wet_ = 0.0f;
    if (wet_ == 0.0f) {
        left = right = x;
    } else {
        mid_ += glide_ * (mid_to_ - mid_);
        half_ += glide_ * (half_to_ - half_);
        // The triangle, -1 to 1 and back over a cycle.
        const float tri = float(phase_ < 0.5 ? 4.0 * phase_ - 1.0 : 3.0 - 4.0 * phase_);
        left = x + wet_ * read(mid_ + half_ * tri);
        right = x + wet_ * read(mid_ - half_ * tri);
        phase_ += step_;
        if (phase_ >= 1.0) phase_ -= 1.0;
    }
    ++write_;
}

float soft_limit(float x) {
    // Past about 0.7 + 3 * 0.299 = 1.597 the output stays at 0.999.
    return knee_clip(x, 0.7f, 0.999f);
}

} // namespace tw::voice
