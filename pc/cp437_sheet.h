// The PC's character set as pc/cp437.txt draws it, read at compile time: the
// Unicode character of each of the 256 codes and its 8 x 8 glyph. A sheet out
// of shape is no constant expression, so it stops the build, and the
// compiler's note names what is wrong.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tw::cp437 {

using Glyph = std::array<std::uint8_t, 8>; // a pixel row a byte, bit 7 the leftmost pixel

struct CharacterSet {
    std::array<char32_t, 256> unicode{};
    std::array<Glyph, 256> glyph{};
};

namespace sheet {

constexpr int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr std::uint32_t hex_number(std::string_view digits) {
    if (digits.empty() || digits.size() > 6) throw "a number of 1 to 6 hex digits (0-9, A-F)";
    std::uint32_t n = 0;
    for (char c : digits) {
        if (hex_digit(c) < 0) throw "a number of 1 to 6 hex digits (0-9, A-F)";
        n = n * 16 + std::uint32_t(hex_digit(c));
    }
    return n;
}

// The sheet's lines that say something: neither empty nor a '#' comment.
class Lines {
  public:
    constexpr explicit Lines(std::string_view text) : text_(text) {}
    constexpr bool next(std::string_view& line) {
        while (at_ < text_.size()) {
            std::size_t end = text_.find('\n', at_);
            if (end == std::string_view::npos) end = text_.size();
            line = text_.substr(at_, end - at_);
            at_ = end + 1;
            if (!line.empty() && line[0] != '#') return true;
        }
        return false;
    }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// "CC U+HHHH name": the code in two hex digits, its Unicode character; the
// rest is for the reader.
constexpr void read_header(std::string_view line, int code, CharacterSet& set) {
    if (line.size() < 7 || line[2] != ' ' || line.substr(3, 2) != "U+")
        throw "a glyph starts with its code and character: CC U+HHHH";
    if (hex_number(line.substr(0, 2)) != std::uint32_t(code))
        throw "the codes are listed in order, from 00 to FF";
    const std::size_t end = line.find(' ', 5);
    const std::uint32_t u =
        hex_number(line.substr(5, end == std::string_view::npos ? end : end - 5));
    if (u > 0x10FFFF) throw "a Unicode character is at most U+10FFFF";
    if ((code == 0) != (u == 0)) throw "code 0 alone is U+0000";
    set.unicode[std::size_t(code)] = char32_t(u);
}

constexpr std::uint8_t row_bits(std::string_view row) {
    if (row.size() != 8) throw "glyph rows are 8 pixels wide";
    std::uint8_t bits = 0;
    for (char c : row) {
        if (c != 'X' && c != '.') throw "glyph rows are 8 of 'X' and '.'";
        bits = std::uint8_t(bits << 1 | (c == 'X'));
    }
    return bits;
}

constexpr CharacterSet read(std::string_view text) {
    CharacterSet set;
    Lines lines(text);
    std::string_view line;
    for (int code = 0; code < 256; ++code) {
        if (!lines.next(line)) throw "every code from 00 to FF has a glyph";
        read_header(line, code, set);
        for (std::uint8_t& row : set.glyph[std::size_t(code)]) {
            if (!lines.next(line)) throw "a glyph has 8 rows";
            row = row_bits(line);
        }
    }
    if (lines.next(line)) throw "nothing follows the glyph of FF";
    return set;
}

} // namespace sheet

inline constexpr CharacterSet character_set = sheet::read(
#include "pc/cp437.txt"
);

} // namespace tw::cp437
