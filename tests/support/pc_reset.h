// Every emulated device of the PC back at power-on, as each test starts:
// the headless host and its clock, the keyboard buffer, the EGA pages, the
// patch record and shared state, the I/O ports, the clock and random
// generator, and no save failure injected.
#pragma once

#include "core/state.h"
#include "platform/pc.h"
#include "platform/safe_write.h"
#include "tests/support/headless_host.h"

namespace tw::test {

inline void reset_pc() {
    headless_host().reset();
    keyboard_reset();
    ega_reset();
    state_reset();
    ports_reset();
    clock_reset();
    safe_write_reset();
}

} // namespace tw::test
