// The PC's character set, code page 437, against Unicode: each code's
// character as pc/cp437.txt gives it, and the way back.
#include "pc/code_page.h"

#include "pc/cp437_sheet.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace tw {

namespace {

// Characters the set shows under another code point too: Greek beta and mu
// are the sharp s and the micro sign on the PC, the ohm sign its Omega.
constexpr std::pair<char32_t, unsigned char> aliases[] = {
    {0x03B2, 0xE1},
    {0x03BC, 0xE6},
    {0x2126, 0xEA},
};

using Entry = std::pair<char32_t, unsigned char>;

constexpr std::array<Entry, 255 + std::size(aliases)> by_unicode = [] {
    std::array<Entry, 255 + std::size(aliases)> out{};
    std::size_t n = 0;
    for (int c = 1; c < 256; ++c)
        out[n++] = {cp437::character_set.unicode[c], static_cast<unsigned char>(c)};
    for (const Entry& a : aliases)
        out[n++] = a;
    std::sort(out.begin(), out.end());
    for (std::size_t k = 1; k < out.size(); ++k)
        if (out[k].first == out[k - 1].first) throw "each character stands for one code only";
    return out;
}();

} // namespace

char32_t cp437_unicode(unsigned char code) {
    return cp437::character_set.unicode[code];
}

int cp437_code(char32_t u) {
    if (u == 0) return -1;
    const auto it = std::lower_bound(by_unicode.begin(), by_unicode.end(), Entry(u, 0));
    return it != by_unicode.end() && it->first == u ? it->second : -1;
}

} // namespace tw
