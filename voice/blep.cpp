#include "voice/blep.h"

#include <cmath>
#include <numbers>

namespace tw::voice {

namespace {

// The step's bandwidth as a fraction of the sample rate, below half of it so
// that the window's transition band folds back only above the audio band.
constexpr double CUTOFF = 0.40;

// Blackman-Harris, four terms: side lobes under -92 dB.
double window(double x) { // x in [-1, 1]
    const double t = std::numbers::pi * (x + 1.0);
    return 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
}

} // namespace

BlepTable::BlepTable() {
    // The kernel at each table point, then its running integral by the
    // trapezoid rule, scaled to end at one.
    double kernel[BLEP_POINTS];
    for (int k = 0; k < BLEP_POINTS; ++k) {
        const double x = double(k) / BLEP_OVERSAMPLE - BLEP_HALF;
        const double arg = 2.0 * std::numbers::pi * CUTOFF * x;
        const double sinc = x == 0.0 ? 1.0 : std::sin(arg) / arg;
        kernel[k] = sinc * window(x / BLEP_HALF);
    }
    double step[BLEP_POINTS];
    step[0] = 0.0;
    for (int k = 1; k < BLEP_POINTS; ++k)
        step[k] = step[k - 1] + 0.5 * (kernel[k - 1] + kernel[k]);
    const double total = step[BLEP_POINTS - 1];
    for (int k = 0; k < BLEP_POINTS; ++k)
        step_[k] = float(step[k] / total);
    step_[BLEP_POINTS] = step_[BLEP_POINTS - 1];
}

const BlepTable& blep_table() {
    static const BlepTable table;
    return table;
}

} // namespace tw::voice
