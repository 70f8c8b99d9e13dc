// Scan codes of the editing keys, as the PC's BIOS delivers them after the
// extended-key prefix 0. The editor gave none of them a meaning of its own.
#pragma once

namespace tw {

constexpr int SCAN_UP = 72;
constexpr int SCAN_DOWN = 80;
constexpr int SCAN_LEFT = 75;
constexpr int SCAN_RIGHT = 77;
constexpr int SCAN_HOME = 71;
constexpr int SCAN_END = 79;
constexpr int SCAN_PGUP = 73;
constexpr int SCAN_PGDN = 81;
constexpr int SCAN_F11 = 133;
constexpr int SCAN_F12 = 134;
constexpr int SCAN_SHIFT_F12 = 136;

} // namespace tw
