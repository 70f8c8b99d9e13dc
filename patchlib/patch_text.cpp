#include "patchlib/patch_text.h"

#include <string_view>

namespace tw {

namespace {

// The UTF-8 character at `k`: its length, and its code point in `cp`; 0 when
// the bytes there are not one (a stray continuation byte, a cut or overlong
// sequence, a surrogate, past U+10FFFF).
std::size_t utf8_at(const std::string& s, std::size_t k, char32_t& cp) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(s[at]); };
    const unsigned char c = byte(k);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    const std::size_t n = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || k + n > s.size()) return 0;
    cp = c & (0x7F >> n);
    for (std::size_t m = 1; m < n; ++m) {
        if ((byte(k + m) >> 6) != 2) return 0;
        cp = (cp << 6) | (byte(k + m) & 0x3F);
    }
    static constexpr char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

bool is_control(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

void put_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// `prefix` and then `value` in `digits` hex digits: \xHH, \uHHHH.
void put_escape(std::string& out, const char* prefix, unsigned value, int digits) {
    out += prefix;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += "0123456789ABCDEF"[(value >> shift) & 0xF];
}

void put_hex(std::string& out, unsigned char byte) {
    put_escape(out, "\\x", byte, 2);
}

// The small letter of a capital, in the scripts whose capitals fold by a
// fixed offset or in pairs; any other character as it is.
char32_t lower(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32; // Latin-1: À..Þ, not ×
    if (c >= 0x100 && c <= 0x17F) {                         // Latin Extended-A, in pairs
        if (c == 0x130) return 'i';
        if (c == 0x178) return 0xFF;
        const bool odd_pairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (odd_pairs) return (c & 1) ? c + 1 : c;
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        return (c & 1) ? c : c + 1;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32; // Greek
    if (c >= 0x400 && c <= 0x40F) return c + 80;               // Cyrillic: Ѐ..Џ
    if (c >= 0x410 && c <= 0x42F) return c + 32;               // А..Я
    return c;
}

// Calls `good(cp, at, length)` for each UTF-8 character of `s` and `bad(byte)`
// for each byte that is not part of one; either returns false to stop.
template <class Good, class Bad> void each_char(const std::string& s, Good good, Bad bad) {
    for (std::size_t k = 0; k < s.size();) {
        char32_t cp = 0;
        const std::size_t n = utf8_at(s, k, cp);
        if (n == 0 ? !bad(static_cast<unsigned char>(s[k])) : !good(cp, k, n)) return;
        k += n ? n : 1;
    }
}

// `s` written anew a character at a time: `good(out, cp, bytes)` for each
// UTF-8 character (its code point and its bytes), `bad(out, byte)` for each
// byte that is not part of one.
template <class Good, class Bad> std::string rewritten(const std::string& s, Good good, Bad bad) {
    std::string out;
    each_char(
        s,
        [&](char32_t cp, std::size_t at, std::size_t n) {
            good(out, cp, std::string_view(s).substr(at, n));
            return true;
        },
        [&](unsigned char b) {
            bad(out, b);
            return true;
        });
    return out;
}

} // namespace

bool has_control(const std::string& s) {
    bool found = false;
    each_char(
        s, [&](char32_t cp, std::size_t, std::size_t) { return !(found = is_control(cp)); },
        [&](unsigned char b) { return !(found = b < 0x80); });
    return found;
}

std::string fold_case(const std::string& s) {
    return rewritten(
        s, [](std::string& out, char32_t cp, std::string_view) { put_utf8(out, lower(cp)); },
        [](std::string& out, unsigned char b) { out += char(b); });
}

std::string shown(const std::string& s) {
    return rewritten(
        s,
        [](std::string& out, char32_t cp, std::string_view c) {
            if (!is_control(cp)) {
                out += c;
            } else if (cp == '\n') {
                out += "\\n";
            } else if (cp == '\r') {
                out += "\\r";
            } else if (cp == '\t') {
                out += "\\t";
            } else if (cp == 0x1B) {
                out += "\\e";
            } else if (cp < 0x80) {
                put_hex(out, static_cast<unsigned char>(cp));
            } else { // C1, as a character: \xHH is a byte that is not UTF-8
                put_escape(out, "\\u", unsigned(cp), 4);
            }
        },
        put_hex);
}

std::string as_utf8(const std::string& s) {
    return rewritten(
        s, [](std::string& out, char32_t, std::string_view c) { out += c; },
        [](std::string& out, unsigned char) { out += "\xEF\xBF\xBD"; });
}

std::string escaped_bytes(const std::string& s) {
    return rewritten(
        s,
        [](std::string& out, char32_t cp, std::string_view c) {
            if (cp == '\\')
                out += "\\\\";
            else
                out += c;
        },
        put_hex);
}

} // namespace tw
