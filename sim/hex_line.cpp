/*
 * Writes each byte high nibble first, with a space only between bytes; an empty message gives an
 * empty string.
 */
#include "sim/hex_line.h"

namespace tw {

std::string hex_line(const std::vector<std::uint8_t>& message) {
    static const char* digits = "0123456789abcdef";
    std::string line;
    for (std::uint8_t b : message) {
        if (!line.empty()) line += ' ';
        line += digits[b >> 4];
        line += digits[b & 15];
    }
    return line;
}

} // namespace tw
