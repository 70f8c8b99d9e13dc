// What the voices' sum goes through: the HPF (four positions), the stereo
// chorus (off, I, II, I and II) and a soft limit below full scale.
#pragma once

#include <vector>

namespace tw::voice {

enum class ChorusMode { off, I, II, both };

// A two-pole filter (state variable, solved without a sample's delay) giving
// the HPF's four positions: 0 a bass shelf, 1 flat, 2 and 3 high-pass.
class Hpf {
  public:
    void set(int position, double sample_rate);
    float process(float x);

  private:
    int position_ = 1;
    float g_ = 0, r2_ = 0, h_ = 0, shelf_ = 0;
    float s1_ = 0, s2_ = 0;
};

// The bucket-brigade chorus: one delay line read at two points swept by a
// triangle in opposite directions, one a side, each added to the dry signal.
class Chorus {
  public:
    explicit Chorus(double sample_rate); // allocates its delay line
    void set(ChorusMode mode);
    void process(float x, float& left, float& right);

  private:
    float read(float delay_samples) const;

    double rate_;
    std::vector<float> line_;
    unsigned mask_ = 0, write_ = 0;
    ChorusMode mode_ = ChorusMode::off;
    double phase_ = 0, step_ = 0;
    float low_ = 0, high_ = 0; // the delay's sweep, in samples
    float band_ = 0, f1_ = 0, f2_ = 0; // the wet signal's two-pole low-pass
};

// Below full scale whatever comes: unchanged up to the knee, then bent
// smoothly towards 0.999.
float soft_limit(float x);

} // namespace tw::voice
