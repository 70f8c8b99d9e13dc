// What the voices' sum goes through: the HPF (four positions), the stereo
// chorus (off, I, II, I and II) and a soft limit below full scale.
#pragma once

#include <vector>

namespace tw::voice {

enum class ChorusMode { off, I, II, both };

// Two-pole filters (state variable, solved without a sample's delay) giving
// the HPF's four positions: 0 a bass shelf, 1 flat, 2 and 3 high-pass. A
// position changed while sound passes glides over a few milliseconds, so
// that the switch makes no click.
class Hpf {
  public:
    explicit Hpf(double sample_rate);
    void set(int position);
    float process(float x);

  private:
    struct Svf {
        float g = 0, h = 0, s1 = 0, s2 = 0;
        void tune(float tan_g);
        void run(float x, float& low, float& high);
    };
    double rate_;
    Svf shelf_, high_;
    float shelf_gain_ = 0;
    float glide_ = 0;              // a sample's share of the way to the new position
    float lift_ = 0, lift_to_ = 0; // how much of the bass shelf
    float cut_ = 0, cut_to_ = 0;   // how much of the high-pass
    float g_ = 0, g_to_ = 0;       // the high-pass's tuning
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
    // The delay's sweep (its middle and half its width, in samples) and the
    // wet signal's share glide to a new mode's, so that switching makes no
    // click.
    float mid_ = 0, mid_to_ = 0, half_ = 0, half_to_ = 0, wet_ = 0, wet_to_ = 0;
    float glide_ = 0;
    float band_ = 0, f1_ = 0, f2_ = 0; // the wet signal's two-pole low-pass
};

// Below full scale whatever comes: unchanged up to the knee, then bent
// smoothly towards 0.999.
float soft_limit(float x);

} // namespace tw::voice
