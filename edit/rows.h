// The 24 parameter rows of the patch screen as things to change: the sixteen
// sliders with their values 0..127, and the eight switch rows with their
// settings, each setting written into its bits of the switch byte.
#pragma once

#include <cstdint>
#include <optional>

namespace tw {

constexpr int ROW_COUNT = 24; // rows of the patch screen, top to bottom

enum class Step { down1, up1, down8, up8, lowest, highest };

// A parameter change: number 0x00..0x11 and its new value (a slider value or
// a whole switch byte), always 0..127.
struct Change {
    int pp;
    std::uint8_t value;
};

// The change that `step` makes on `row` from the record as it stands, or
// nothing when the row is already where the step leads.
std::optional<Change> stepchange(int row, Step step);

// What the record holds now for parameter `pp`, as a value that can be sent.
std::uint8_t sendablevalue(int pp);

} // namespace tw
