// How junosim prints a MIDI message: its bytes in lowercase hex, separated
// by single spaces ("f0 41 31 00 ... f7").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tw {

std::string hex_line(const std::vector<std::uint8_t>& message);

} // namespace tw
