// The simulated synthesizer's 128 patches, of our own making. Each group of
// eight (A11-A18, A21-A28 ... B81-B88) is one kind of sound; the number in the
// group is a variation of it:
//   A1 brass        A2 strings      A3 bass         A4 pad
//   A5 lead         A6 organ        A7 pluck        A8 effects
//   B1 poly brass   B2 voices       B3 synth bass   B4 sweep pad
//   B5 hard lead    B6 e-piano      B7 bells        B8 noise hits
// Numbers: 1 plain, 2 bright, 3 dark, 4 slow, 5 short, 6 resonant,
// 7 vibrato, 8 one octave up with the chorus switched.
#include "sim/juno.h"

#include "bank/slot.h"

namespace tw {

namespace {

// Slider order: LFO rate, LFO delay, DCO LFO, DCO PWM, noise, VCF cutoff,
// resonance, VCF env, VCF LFO, VCF keyboard, VCA level, attack, decay,
// sustain, release, sub level.
// SW1: 0x01/0x02/0x04 range 16'/8'/4', 0x08 pulse, 0x10 sawtooth,
// 0x20 chorus off, 0x40 chorus I (clear: chorus II).
// SW2: 0x01 PWM manual, 0x02 envelope inverted, 0x04 VCA gate, 0x18 HPF.
constexpr JunoPanel group_sound[16] = {
    {{30, 0, 0, 0, 0, 40, 8, 72, 0, 50, 70, 18, 56, 80, 28, 30}, 0x32, 0x08},        // brass
    {{52, 30, 0, 70, 0, 70, 0, 20, 0, 30, 64, 60, 70, 100, 70, 0}, 0x1A, 0x10},      // strings
    {{0, 0, 0, 0, 0, 30, 40, 64, 0, 20, 80, 0, 45, 30, 10, 100}, 0x39, 0x18},        // bass
    {{20, 60, 0, 40, 0, 55, 20, 30, 20, 40, 60, 90, 80, 90, 100, 20}, 0x12, 0x08},   // pad
    {{70, 50, 20, 64, 0, 80, 50, 30, 0, 64, 70, 5, 60, 90, 30, 0}, 0x4A, 0x19},      // lead
    {{0, 0, 0, 0, 0, 100, 0, 0, 0, 64, 70, 0, 0, 127, 5, 60}, 0x4A, 0x15},           // organ
    {{40, 0, 0, 0, 0, 35, 30, 80, 0, 70, 75, 0, 50, 0, 40, 10}, 0x12, 0x08},         // pluck
    {{100, 0, 60, 0, 110, 60, 110, 90, 80, 0, 60, 40, 90, 40, 90, 0}, 0x21, 0x1A},   // effects
    {{40, 0, 0, 30, 0, 52, 25, 85, 0, 55, 72, 10, 65, 70, 35, 40}, 0x5A, 0x08},      // poly brass
    {{45, 40, 5, 90, 10, 60, 35, 10, 0, 20, 60, 70, 60, 100, 80, 0}, 0x0A, 0x00},    // voices
    {{0, 0, 0, 0, 0, 20, 90, 90, 0, 30, 80, 0, 40, 0, 15, 70}, 0x31, 0x18},          // synth bass
    {{15, 80, 0, 80, 0, 45, 60, 40, 50, 30, 60, 100, 100, 80, 110, 30}, 0x1A, 0x08}, // sweep
    {{80, 70, 25, 0, 0, 90, 70, 50, 0, 80, 70, 0, 70, 80, 20, 40}, 0x34, 0x18},      // hard lead
    {{50, 0, 0, 20, 0, 50, 10, 60, 0, 80, 70, 0, 90, 20, 50, 0}, 0x4A, 0x08},        // e-piano
    {{0, 0, 0, 10, 0, 60, 100, 70, 0, 127, 70, 0, 100, 0, 90, 0}, 0x4C, 0x10},       // bells
    {{0, 0, 0, 0, 127, 70, 60, 100, 0, 50, 80, 0, 30, 0, 25, 0}, 0x22, 0x18},        // noise hits
};

enum Slider {
    RATE,
    DELAY,
    DCO_LFO,
    PWM,
    NOISE,
    CUTOFF,
    RESO,
    ENV,
    VCF_LFO,
    KYBD,
    LEVEL,
    A,
    D,
    S,
    R,
    SUB
};

void add(JunoPanel& p, int slider, int delta) {
    int v = p.slider[slider] + delta;
    p.slider[slider] = static_cast<std::uint8_t>(v < 0 ? 0 : v > 127 ? 127 : v);
}

// One octave up (16' to 8' to 4', 4' back to 16'), more sub, the other chorus.
void octave_up(JunoPanel& p) {
    std::uint8_t range = p.sw1 & 0x07;
    std::uint8_t up = range == 0x01 ? 0x02 : range == 0x02 ? 0x04 : 0x01;
    p.sw1 = static_cast<std::uint8_t>((p.sw1 & ~0x07 & ~0x20) | up | (~p.sw1 & 0x20));
    add(p, SUB, 20);
}

JunoPanel variation(JunoPanel p, int number) {
    switch (number) {
    case 1:
        add(p, CUTOFF, 15), add(p, ENV, 10);
        break; // bright
    case 2:
        add(p, CUTOFF, -15), add(p, RESO, 10);
        break; // dark
    case 3:
        add(p, A, 30), add(p, R, 20);
        break; // slow
    case 4:
        add(p, D, -20), add(p, S, -30), add(p, R, -15);
        break; // short
    case 5:
        add(p, RESO, 30);
        break; // resonant
    case 6:
        p.slider[RATE] = 70, add(p, DCO_LFO, 15), add(p, DELAY, 30);
        break; // vibrato
    case 7:
        octave_up(p);
        break;
    default:
        break;
    }
    return p;
}

struct Bank {
    JunoPanel patch[BANK_SLOTS];
    Bank() {
        for (int k = 0; k < BANK_SLOTS; ++k)
            patch[k] = variation(group_sound[k / 8], k % 8);
    }
};

} // namespace

const JunoPanel& juno_bank_patch(int slot) {
    static const Bank bank;
    return bank.patch[slot & (BANK_SLOTS - 1)];
}

JunoMemory juno_factory_memory() {
    JunoMemory m;
    for (int k = 0; k < BANK_SLOTS; ++k)
        m[k] = juno_bank_patch(k);
    return m;
}

} // namespace tw
