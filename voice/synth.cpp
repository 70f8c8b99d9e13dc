#include "voice/voice.h"

#include "voice/dco.h"
#include "voice/envelope.h"
#include "voice/ladder.h"
#include "voice/output_stage.h"
#include "voice/tables.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace tw::voice {

namespace {

// The sliders' places in a patch, in the dump's order (the parameter
// change's numbers).
enum Slider {
    LFO_RATE,
    LFO_DELAY,
    DCO_LFO,
    DCO_PWM,
    DCO_NOISE,
    VCF_FREQ,
    VCF_RES,
    VCF_ENV,
    VCF_LFO,
    VCF_KYBD,
    VCA_LEVEL,
    ENV_A,
    ENV_D,
    ENV_S,
    ENV_R,
    DCO_SUB
};

// The switch bytes' bits.
constexpr std::uint8_t SW1_16FT = 0x01, SW1_8FT = 0x02, SW1_4FT = 0x04, SW1_PULSE = 0x08,
                       SW1_SAW = 0x10, SW1_CHORUS_OFF = 0x20, SW1_CHORUS_I = 0x40;
constexpr std::uint8_t SW2_PWM_MANUAL = 0x01, SW2_ENV_NEGATIVE = 0x02, SW2_VCA_GATE = 0x04,
                       SW2_HPF_SHIFT = 3, SW2_HPF_BITS = 0x03;

constexpr int BLOCK = 32;              // frames between control updates
constexpr double SMOOTHING_S = 0.005;  // sliders and switches reach the sound over about this
constexpr float MIX_GAIN = 0.25f;      // the DCO's parts summed into the VCF, below its knee
constexpr float OUT_GAIN = 0.56f;      // a voice's share of the output
constexpr float NOISE_FLOOR = 1e-5f;   // the circuit noise that starts the VCF ringing
constexpr double SILENT_AFTER_S = 0.2; // the HPF and chorus settle within this after the last voice
constexpr double TOP_CUTOFF = 0.45;    // the cutoff held below this part of the sample rate
constexpr std::uint32_t NOISE_SEED = 0x2545F491u;

struct Voice {
    int note = -1;
    bool held = false;
    bool active = false;
    int wait = 0; // samples before the envelope starts: the DCO's delay
    std::uint64_t pressed = 0, released = 0;
    Dco dco;
    Ladder vcf;
    Envelope env;
    float gate = 0.0f;
    float g = 0.0f; // the VCF's coefficient at the end of the last block
};

// A value approached a block at a time.
struct Smooth {
    float now = 0.0f, before = 0.0f;
    void toward(float target, float a) {
        before = now;
        now += a * (target - now);
    }
    void jump(float v) { now = before = v; }
    float at(int i, int n) const { return before + (now - before) * float(i + 1) / float(n); }
};

float pitch_ratio(double semitones) {
    return float(std::exp2(semitones / 12.0));
}

} // namespace

struct SynthState {
    explicit SynthState(double rate) : rate(rate), hpf(rate), chorus(rate) {}
    double rate;
    std::uint8_t body[PATCH_BYTES] = {};
    Voice voice[VOICES];
    Hpf hpf;
    int hpf_position = -1;
    Chorus chorus;
    ChorusMode chorus_mode = ChorusMode::off;
    std::uint64_t order = 0;
    double lfo_phase = 0.0;
    double lfo_since = 1e12; // samples since the LFO's delay began
    std::uint32_t noise = NOISE_SEED;
    Smooth saw, pulse, sub, noise_level, level, width, cutoff, res;
    bool fresh = true; // nothing smoothed yet: the first block takes the patch as it is
    double quiet_frames = 1e12;

    float white() {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        return float(std::int32_t(noise)) * (1.0f / 2147483648.0f);
    }
    int slider(int k) const { return body[k]; }
    bool any_held() const {
        for (const Voice& v : voice)
            if (v.held) return true;
        return false;
    }
    void block(float* left, float* right, int n);
};

Synth::Synth(double sample_rate) : s_(std::make_unique<SynthState>(sample_rate)) {
    blep_table(); // made here, not in the first render
    // Until a patch comes: a plain sawtooth, the filter open, HPF flat.
    const std::uint8_t initial[PATCH_BYTES] = {
        0,   0, 0, 0, 0, 127, 0, 0, 0, 0, 90, 0, 0, 127, 0, 0, SW1_8FT | SW1_SAW | SW1_CHORUS_OFF,
        0x10};
    set_patch(initial);
}

Synth::~Synth() = default;

double Synth::sample_rate() const {
    return s_->rate;
}

void Synth::set_patch(const std::uint8_t body[PATCH_BYTES]) {
    for (int k = 0; k < PATCH_BYTES; ++k)
        s_->body[k] = body[k] & 0x7F;
}

void Synth::set_parameter(int index, std::uint8_t value) {
    if (index >= 0 && index < PATCH_BYTES) s_->body[index] = value & 0x7F;
}

void Synth::note_on(int note, int velocity) {
    if (note < 0 || note > 127) return;
    if (velocity <= 0) {
        note_off(note);
        return;
    }
    SynthState& s = *s_;
    if (!s.any_held()) s.lfo_since = 0.0; // the LFO's delay runs from a note after all keys let go
    // The voice already holding the note; else the voice released longest
    // ago (one never used counts as released first); else the oldest held.
    Voice* take = nullptr;
    for (Voice& v : s.voice)
        if (v.held && v.note == note) take = &v;
    if (!take)
        for (Voice& v : s.voice)
            if (!v.held && (!take || v.released < take->released)) take = &v;
    if (!take)
        for (Voice& v : s.voice)
            if (!take || v.pressed < take->pressed) take = &v;
    Voice& v = *take;
    v.note = note;
    v.held = true;
    v.pressed = ++s.order;
    if (!v.active) {
        // The DCO's output comes BLEP_HALF samples late: the envelope waits
        // for it, so that the note starts from nothing.
        v.active = true;
        v.wait = BLEP_HALF;
        v.env.quiet();
        v.gate = 0.0f;
    } else if (v.wait == 0) {
        v.env.start();
    }
}

void Synth::note_off(int note) {
    for (Voice& v : s_->voice)
        if (v.held && v.note == note) {
            v.held = false;
            v.released = ++s_->order;
            if (v.wait == 0) v.env.stop();
        }
}

void Synth::all_notes_off() {
    for (Voice& v : s_->voice)
        if (v.held) note_off(v.note);
}

bool Synth::silent() const {
    for (const Voice& v : s_->voice)
        if (v.active) return false;
    return s_->quiet_frames >= SILENT_AFTER_S * s_->rate;
}

void Synth::render(float* left, float* right, int frames) {
    // Flush denormal numbers to zero (and read them as zero) while rendering:
    // the filters' states die away through them after a release, slowly.
#if defined(__SSE__)
    const unsigned csr = _mm_getcsr();
    _mm_setcsr(csr | 0x8040u); // FTZ and DAZ
#elif defined(__aarch64__)
    std::uint64_t fpcr = 0;
    asm volatile("mrs %0, fpcr" : "=r"(fpcr));
    asm volatile("msr fpcr, %0" : : "r"(fpcr | (std::uint64_t(1) << 24))); // FZ
#endif
    for (int done = 0; done < frames;) {
        const int n = std::min(BLOCK, frames - done);
        s_->block(left + done, right + done, n);
        done += n;
    }
#if defined(__SSE__)
    _mm_setcsr(csr);
#elif defined(__aarch64__)
    asm volatile("msr fpcr, %0" : : "r"(fpcr));
#endif
}

void SynthState::block(float* left, float* right, int n) {
    const std::uint8_t sw1 = body[16], sw2 = body[17];
    // The patch's values, approached over SMOOTHING_S so that a slider or a
    // switch moved while a note sounds makes no click.
    const float a = fresh ? 1.0f : float(1.0 - std::exp(-double(n) / (SMOOTHING_S * rate)));
    fresh = false;
    saw.toward((sw1 & SW1_SAW) ? 1.0f : 0.0f, a);
    pulse.toward((sw1 & SW1_PULSE) ? 1.0f : 0.0f, a);
    sub.toward(float(sub_level(slider(DCO_SUB))), a);
    noise_level.toward(float(voice::noise_level(slider(DCO_NOISE))), a);
    level.toward(float(vca_level(slider(VCA_LEVEL))), a);
    width.toward(float(pwm_depth(slider(DCO_PWM))), a);
    cutoff.toward(float(cutoff_octaves(slider(VCF_FREQ))), a);
    res.toward(float(resonance(slider(VCF_RES))), a);

    const int position = 3 - ((sw2 >> SW2_HPF_SHIFT) & SW2_HPF_BITS);
    if (position != hpf_position) {
        hpf.set(position);
        hpf_position = position;
    }
    const ChorusMode mode = (sw1 & SW1_CHORUS_OFF) ? ChorusMode::off
                            : (sw1 & SW1_CHORUS_I) ? ChorusMode::I
                                                   : ChorusMode::II;
    if (mode != chorus_mode) {
        chorus.set(mode);
        chorus_mode = mode;
    }

    // The LFO, a triangle, and its depth as its delay lets it in.
    float lfo[BLOCK], noise_in[BLOCK], mono[BLOCK];
    const double lfo_step = lfo_rate_hz(slider(LFO_RATE)) / rate;
    const double delay = lfo_delay_s(slider(LFO_DELAY)) * rate;
    for (int i = 0; i < n; ++i) {
        lfo[i] = float(lfo_phase < 0.5 ? 4.0 * lfo_phase - 1.0 : 3.0 - 4.0 * lfo_phase);
        lfo_phase += lfo_step;
        if (lfo_phase >= 1.0) lfo_phase -= 1.0;
        noise_in[i] = white();
        mono[i] = 0.0f;
    }
    const double since = lfo_since + n * 0.5;
    const float fade = delay <= 0.0 || since >= delay ? 1.0f
                       : since <= delay * 0.5         ? 0.0f
                                              : float((since - delay * 0.5) / (delay * 0.5));
    lfo_since += n;
    const float lfo_now = lfo[n - 1] * fade;
    const float vibrato = pitch_ratio(dco_lfo_cents(slider(DCO_LFO)) / 100.0 * lfo_now);

    const double range = (sw1 & SW1_16FT)  ? 0.5
                         : (sw1 & SW1_8FT) ? 1.0
                         : (sw1 & SW1_4FT) ? 2.0
                                           : 1.0;
    const bool manual = sw2 & SW2_PWM_MANUAL;
    const bool gated = sw2 & SW2_VCA_GATE;
    const float polarity = (sw2 & SW2_ENV_NEGATIVE) ? -1.0f : 1.0f;
    const float rise = float(1.0 / (attack_s(slider(ENV_A)) * rate));
    const float fall = float(std::pow(FALL_RATIO, 1.0 / (decay_s(slider(ENV_D)) * rate)));
    const float drop = float(std::pow(FALL_RATIO, 1.0 / (release_s(slider(ENV_R)) * rate)));
    const float sustain = float(sustain_level(slider(ENV_S)));
    const float gate_step = float(1.0 / (GATE_RAMP_S * rate));
    const float env_octaves = float(vcf_env_octaves(slider(VCF_ENV))) * polarity;
    const float lfo_octaves = float(vcf_lfo_octaves(slider(VCF_LFO))) * lfo_now;
    const float follow = float(vcf_key_follow(slider(VCF_KYBD)));
    const float top = float(std::min(CUTOFF_HIGH_HZ, TOP_CUTOFF * rate));
    const float k = res.now;
    const float drive = MIX_GAIN * (1.0f + float(RESONANCE_MAKEUP) * k);

    bool any = false;
    for (Voice& v : voice) {
        if (!v.active) continue;
        any = true;
        float env[BLOCK];
        for (int i = 0; i < n; ++i) {
            if (v.wait > 0 && --v.wait == 0) {
                v.env.start();
                if (!v.held) v.env.stop();
            }
            env[i] = v.env.next(rise, fall, sustain, drop);
        }
        // The cutoff at the block's end, in octaves above CUTOFF_LOW_HZ.
        const float octaves = cutoff.now + env_octaves * env[n - 1] + lfo_octaves +
                              follow * float(v.note - KEY_FOLLOW_CENTRE) / 12.0f;
        const float hz =
            std::clamp(float(CUTOFF_LOW_HZ) * std::exp2(octaves), float(CUTOFF_LOW_HZ), top);
        const float g_end = float(std::tan(std::numbers::pi * hz / rate));
        const float g_start = v.g > 0.0f ? v.g : g_end;
        v.g = g_end;
        const double step =
            std::min(0.49, A4_HZ * range * pitch_ratio(v.note - A4_NOTE) * vibrato / rate);
        const float target_gate = v.held && v.wait == 0 ? 1.0f : 0.0f;
        for (int i = 0; i < n; ++i) {
            const float depth = manual ? width.at(i, n) : width.at(i, n) * (0.5f + 0.5f * lfo[i]);
            const DcoLevels lv{saw.at(i, n), pulse.at(i, n), sub.at(i, n)};
            float x = v.dco.next(step, float(pulse_width(depth)), lv);
            x += noise_in[i] * (noise_level.at(i, n) + NOISE_FLOOR);
            const float g = g_start + (g_end - g_start) * float(i + 1) / float(n);
            const float y = v.vcf.process(x * drive, g, k);
            if (v.gate < target_gate)
                v.gate = std::min(target_gate, v.gate + gate_step);
            else if (v.gate > target_gate)
                v.gate = std::max(target_gate, v.gate - gate_step);
            mono[i] += y * (gated ? v.gate : env[i]) * level.at(i, n);
        }
        const bool closed = gated ? v.gate == 0.0f : v.env.stage() == Envelope::Stage::idle;
        if (!v.held && v.wait == 0 && closed) {
            v.active = false;
            v.dco.quiet();
            v.vcf.quiet();
            v.env.quiet();
            v.gate = 0.0f;
            v.g = 0.0f;
        }
    }
    quiet_frames = any ? 0.0 : quiet_frames + n;
    for (int i = 0; i < n; ++i) {
        float l, r;
        chorus.process(hpf.process(mono[i] * OUT_GAIN), l, r);
        left[i] = soft_limit(l);
        right[i] = soft_limit(r);
    }
}

} // namespace tw::voice
