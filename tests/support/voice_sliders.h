// A patch's 18 bytes by their parameter numbers, as the Juno-106's dump and
// parameter changes order them: the sixteen sliders, then SW1 and SW2. For
// the tests that build patches to render.
#pragma once

namespace tw::test::sliders {

enum {
    RATE_,
    DELAY,
    DCO_LFO,
    PWM,
    NOISE,
    CUTOFF,
    RES,
    VCF_ENV,
    VCF_LFO,
    KYBD,
    LEVEL,
    A,
    D,
    S,
    R,
    SUB,
    SW1,
    SW2
};

} // namespace tw::test::sliders
