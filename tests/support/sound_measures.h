// Measuring rendered sound: spectra, frequencies, levels, as an owner would
// hear them measured. Plain code, slow where that keeps it obviously right.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace tw::test {

// Blackman-Harris (four terms): side lobes under -92 dB, so partials 60 dB
// and more apart are told apart.
inline std::vector<double> windowed(const std::vector<float>& x, std::size_t from, std::size_t n) {
    std::vector<double> w(n);
    for (std::size_t k = 0; k < n; ++k) {
        const double t = 2.0 * std::numbers::pi * double(k) / double(n);
        const double win =
            0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        w[k] = win * x[from + k];
    }
    return w;
}

// The magnitudes of a real signal's spectrum, bins 0 .. size/2, the signal
// zero-padded to `size` (a power of two).
inline std::vector<double> magnitudes(const std::vector<double>& signal, std::size_t size) {
    std::vector<std::complex<double>> a(size);
    for (std::size_t k = 0; k < signal.size() && k < size; ++k)
        a[k] = signal[k];
    for (std::size_t i = 1, j = 0; i < size; ++i) { // bit-reversed order
        std::size_t bit = size >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= size; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2.0 * std::numbers::pi / double(len));
        for (std::size_t i = 0; i < size; i += len) {
            std::complex<double> t = 1.0;
            for (std::size_t k = 0; k < len / 2; ++k, t *= w) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * t;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
    std::vector<double> m(size / 2 + 1);
    for (std::size_t k = 0; k < m.size(); ++k)
        m[k] = std::abs(a[k]);
    return m;
}

struct Spectrum {
    std::vector<double> mag;
    double bin_hz = 0;
    double hz(double bin) const { return bin * bin_hz; }
    std::size_t bin(double hz) const { return std::size_t(std::lround(hz / bin_hz)); }
    // The largest magnitude between two frequencies.
    double peak(double lo_hz, double hi_hz) const {
        double best = 0;
        for (std::size_t k = bin(lo_hz); k <= bin(hi_hz) && k < mag.size(); ++k)
            best = std::max(best, mag[k]);
        return best;
    }
    // The frequency of the largest peak between two frequencies, between bins
    // by a parabola through the logarithms of the three around it.
    double peak_hz(double lo_hz, double hi_hz) const {
        std::size_t at = bin(lo_hz);
        for (std::size_t k = bin(lo_hz); k <= bin(hi_hz) && k + 1 < mag.size(); ++k)
            if (mag[k] > mag[at]) at = k;
        if (at == 0) return 0;
        const double a = std::log(mag[at - 1] + 1e-30), b = std::log(mag[at] + 1e-30),
                     c = std::log(mag[at + 1] + 1e-30);
        return hz(double(at) + 0.5 * (a - c) / (a - 2 * b + c));
    }
    // The spectral centroid (brightness) between two frequencies.
    double centroid(double lo_hz, double hi_hz) const {
        double sum = 0, weighted = 0;
        for (std::size_t k = bin(lo_hz); k <= bin(hi_hz) && k < mag.size(); ++k)
            sum += mag[k], weighted += mag[k] * hz(double(k));
        return sum > 0 ? weighted / sum : 0;
    }
};

// `n` samples from `from`, windowed, zero-padded to `size`.
inline Spectrum spectrum_of(const std::vector<float>& x, std::size_t from, std::size_t n,
                            double rate, std::size_t size) {
    return {magnitudes(windowed(x, from, n), size), rate / double(size)};
}

inline double db(double ratio) {
    return 20.0 * std::log10(ratio);
}
inline double cents(double hz, double reference) {
    return 1200.0 * std::log2(hz / reference);
}

// The RMS of each window of `w` samples.
inline std::vector<double> rms_track(const std::vector<float>& x, std::size_t w) {
    std::vector<double> r;
    for (std::size_t k = 0; k + w <= x.size(); k += w) {
        double e = 0;
        for (std::size_t i = k; i < k + w; ++i)
            e += double(x[i]) * x[i];
        r.push_back(std::sqrt(e / double(w)));
    }
    return r;
}

} // namespace tw::test
