// One voice's ADSR envelope (it moves both the VCF and the VCA): a straight
// rise to the peak, exponential falls to the sustain level and, after the
// key, to nothing; its times are voice/tables.h's.
#pragma once

namespace tw::voice {

class Envelope {
  public:
    enum class Stage { idle, attack, decay, release };

    // The key: the rise starts from where the envelope is, so that a voice
    // taken while it sounds does not jump.
    void start() { stage_ = Stage::attack; }
    void stop() {
        if (stage_ != Stage::idle) stage_ = Stage::release;
    }
    void quiet() {
        stage_ = Stage::idle;
        level_ = 0.0f;
    }

    // Per sample: `rise` the attack's step, `fall` and `drop` the factors of
    // decay and release a sample, `sustain` the level the decay goes to.
    float next(float rise, float fall, float sustain, float drop) {
        switch (stage_) {
        case Stage::idle:
            break;
        case Stage::attack:
            level_ += rise;
            if (level_ >= 1.0f) {
                level_ = 1.0f;
                stage_ = Stage::decay;
            }
            break;
        case Stage::decay:
            level_ = sustain + (level_ - sustain) * fall;
            break;
        case Stage::release:
            level_ *= drop;
            if (level_ < END_LEVEL) quiet();
            break;
        }
        return level_;
    }

    Stage stage() const { return stage_; }
    float level() const { return level_; }

  private:
    // Where a release ends: 80 dB down, where stopping makes no click.
    static constexpr float END_LEVEL = 1e-4f;
    Stage stage_ = Stage::idle;
    float level_ = 0.0f;
};

} // namespace tw::voice
