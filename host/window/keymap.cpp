#include "host/window/keymap.h"

#include "pc/keyboard.h"

#include <iconv.h>

#include <cstring>

namespace tw {

namespace {

// The BIOS checks Alt first, then Ctrl, then Shift: one shift state counts.
enum Shift { NONE, SHIFT, CTRL, ALT };

Shift shift_state(unsigned mods) {
    if (mods & MOD_ALT) return ALT;
    if (mods & MOD_CTRL) return CTRL;
    if (mods & MOD_SHIFT) return SHIFT;
    return NONE;
}

// F1-F10: 59-68, Shift 84-93, Ctrl 94-103, Alt 104-113.
// F11/F12: 133/134, Shift 135/136, Ctrl 137/138, Alt 139/140.
PcCode function_key(int k, Shift s) {
    if (k <= 10) {
        static constexpr std::uint8_t base[] = {SCAN_F1, 84, 94, 104};
        return ext(std::uint8_t(base[s] + k - 1));
    }
    return ext(std::uint8_t(SCAN_F11 + 2 * s + (k - 11)));
}

// Cursor keys: scan code, Ctrl code, Alt code (enhanced keyboard BIOS).
struct Nav {
    int key;
    std::uint8_t scan, ctrl, alt;
};
constexpr Nav nav_keys[] = {
    {HOST_KEY_UP, SCAN_UP, 141, 152},          {HOST_KEY_DOWN, SCAN_DOWN, 145, 160},
    {HOST_KEY_LEFT, SCAN_LEFT, 115, 155},      {HOST_KEY_RIGHT, SCAN_RIGHT, 116, 157},
    {HOST_KEY_HOME, SCAN_HOME, 119, 151},      {HOST_KEY_END, SCAN_END, 117, 159},
    {HOST_KEY_PAGEUP, SCAN_PAGE_UP, 132, 153}, {HOST_KEY_PAGEDOWN, SCAN_PAGE_DOWN, 118, 161},
    {HOST_KEY_INSERT, SCAN_INSERT, 146, 162},  {HOST_KEY_DELETE, SCAN_DELETE, 147, 163},
};

std::optional<PcCode> nav_key(int key, Shift s) {
    for (const Nav& n : nav_keys) {
        if (n.key != key) continue;
        if (s == CTRL) return ext(n.ctrl);
        if (s == ALT) return ext(n.alt);
        return ext(n.scan);
    }
    return std::nullopt;
}

// Without NumLock the keypad is a second set of cursor keys.
int keypad_as_nav(int key) {
    static constexpr int by_digit[] = {
        HOST_KEY_INSERT, HOST_KEY_END,  HOST_KEY_DOWN, HOST_KEY_PAGEDOWN, HOST_KEY_LEFT, 0,
        HOST_KEY_RIGHT,  HOST_KEY_HOME, HOST_KEY_UP,   HOST_KEY_PAGEUP};
    if (key == HOST_KEY_KP_PERIOD) return HOST_KEY_DELETE;
    return by_digit[key - HOST_KEY_KP0];
}

// Alt with a character key: the scan code of that key on the PC keyboard.
std::optional<PcCode> alt_char(int ch) {
    // Scan codes of the letter rows: Q to P from 16, A to L from 30, Z to M from 44.
    static constexpr char rows[][11] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static constexpr std::uint8_t row_start[] = {16, 30, 44};
    if (ch >= 'A' && ch <= 'Z') ch = ch - 'A' + 'a';
    for (int r = 0; r < 3; ++r)
        for (int k = 0; rows[r][k]; ++k)
            if (rows[r][k] == ch) return ext(std::uint8_t(row_start[r] + k));
    // Alt+1 to Alt+9 are 120-128, Alt+0 129, Alt+- 130, Alt+= 131.
    if (ch >= '1' && ch <= '9') return ext(std::uint8_t(120 + ch - '1'));
    if (ch == '0') return ext(129);
    if (ch == '-') return ext(130);
    if (ch == '=') return ext(131);
    return std::nullopt;
}

// Ctrl with a letter gives the ASCII control code 1..26 (Ctrl+H is 8, the
// Backspace code; Ctrl+M 13, Enter's); Ctrl+[ 27 (ESC), Ctrl+\ 28, Ctrl+] 29.
std::optional<PcCode> ctrl_char(int ch) {
    if (ch >= 'A' && ch <= 'Z') ch = ch - 'A' + 'a';
    if (ch >= 'a' && ch <= 'z') return plain(std::uint8_t(ch - 'a' + 1));
    if (ch == '[' || ch == '\\' || ch == ']') return plain(std::uint8_t(ch & 0x1F));
    return std::nullopt;
}

constexpr std::uint8_t FIRST_UPPER_CODE = 0x80; // code page 437's characters beyond ASCII

// One character (a UTF-8 sequence of n bytes beyond ASCII) in code page 437.
std::optional<std::uint8_t> cp437(const char* seq, std::size_t n) {
    static iconv_t to_cp437 = iconv_open("CP437", "UTF-8");
    if (to_cp437 == iconv_t(-1)) return std::nullopt;
    char in[4], out[4];
    std::memcpy(in, seq, n);
    char* from = in;
    char* to = out;
    std::size_t in_left = n, out_left = sizeof out;
    iconv(to_cp437, nullptr, nullptr, nullptr, nullptr); // a fresh state each time
    if (iconv(to_cp437, &from, &in_left, &to, &out_left) == std::size_t(-1)) return std::nullopt;
    if (sizeof out - out_left != 1) return std::nullopt;
    auto code = static_cast<std::uint8_t>(out[0]);
    if (code < FIRST_UPPER_CODE) return std::nullopt;
    return code;
}

// The length of the UTF-8 sequence at `p`, with `left` bytes there; 1 for a
// byte that begins no whole sequence.
std::size_t sequence_length(const char* p, std::size_t left) {
    auto lead = static_cast<unsigned char>(*p);
    std::size_t n = 1;
    if ((lead & 0xE0) == 0xC0)
        n = 2;
    else if ((lead & 0xF0) == 0xE0)
        n = 3;
    else if ((lead & 0xF8) == 0xF0)
        n = 4;
    if (n > left) return 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(p[k]) & 0xC0) != 0x80) return 1;
    return n;
}

} // namespace

std::optional<PcCode> pc_code(int key, unsigned mods) {
    Shift s = shift_state(mods);
    if (key >= 32 && key <= 126) {
        if (s == ALT) return alt_char(key);
        if (s == CTRL) return ctrl_char(key);
        return std::nullopt; // a character: it arrives as text
    }
    if (key >= HOST_KEY_KP0 && key <= HOST_KEY_KP_PERIOD) {
        if (mods & MOD_NUMLOCK) return std::nullopt; // a digit or point: it arrives as text
        int nav = keypad_as_nav(key);
        return nav ? nav_key(nav, s) : std::nullopt;
    }
    if (key >= HOST_KEY_F1 && key < HOST_KEY_F1 + 12) return function_key(key - HOST_KEY_F1 + 1, s);
    switch (key) {
    case HOST_KEY_ENTER:
    case HOST_KEY_KP_ENTER:
        return plain(KEY_ENTER);
    case HOST_KEY_ESCAPE:
        return plain(KEY_ESC);
    case HOST_KEY_BACKSPACE:
        return plain(KEY_BACKSPACE);
    case HOST_KEY_TAB:
        return s == SHIFT ? ext(SCAN_SHIFT_TAB) : plain(KEY_TAB);
    default:
        return nav_key(key, s);
    }
}

bool text_counts(unsigned mods) {
    return (mods & (MOD_ALT | MOD_CTRL)) == 0;
}

std::vector<std::uint8_t> pc_text(const char* utf8) {
    std::vector<std::uint8_t> codes;
    std::size_t left = std::strlen(utf8);
    while (left > 0) {
        auto lead = static_cast<unsigned char>(*utf8);
        std::size_t n = sequence_length(utf8, left); // a broken sequence: skipped a byte at a time
        std::optional<std::uint8_t> code;
        if (lead >= 32 && lead <= 126)
            code = lead;
        else if (n > 1)
            code = cp437(utf8, n);
        if (code) codes.push_back(*code);
        utf8 += n;
        left -= n;
    }
    return codes;
}

} // namespace tw
