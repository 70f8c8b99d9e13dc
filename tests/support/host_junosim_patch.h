// A patch from junosim as the editor takes it in and sends it back: the
// patch record a dump of it leaves, and the line junosim prints for the
// editor's patch send of it.
#pragma once

#include "core/state.h"
#include "sim/hex_line.h"
#include "sim/juno.h"
#include "tests/support/juno_messages.h"

#include <gtest/gtest.h>

#include <string>

namespace tw::test {

// The record holds the panel's sixteen sliders and its two switch bytes.
inline void expect_record_holds(const JunoPanel& panel) {
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(data[k + 1], panel.slider[k]) << k;
    EXPECT_EQ(data[26], panel.sw1);
    EXPECT_EQ(data[27], panel.sw2);
}

// The patch send of the panel on channel 1 (patch number 0), as junosim
// prints what it receives.
inline std::string patch_send_line(const JunoPanel& panel) {
    Juno sent;
    sent.panel = panel;
    return hex_line(patch_send_of(juno_dump(sent)));
}

} // namespace tw::test
