#include "platform/host/window/keymap.h"

namespace tw {

namespace {

constexpr PcCode plain(std::uint8_t c) {
    return PcCode{false, c};
}
constexpr PcCode ext(std::uint8_t c) {
    return PcCode{true, c};
}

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
        static constexpr std::uint8_t base[] = {59, 84, 94, 104};
        return ext(std::uint8_t(base[s] + k - 1));
    }
    return ext(std::uint8_t(133 + 2 * s + (k - 11)));
}

// Cursor keys: scan code, Ctrl code, Alt code (enhanced keyboard BIOS).
struct Nav {
    int key;
    std::uint8_t scan, ctrl, alt;
};
constexpr Nav nav_keys[] = {
    {KEY_UP, 72, 141, 152},     {KEY_DOWN, 80, 145, 160},     {KEY_LEFT, 75, 115, 155},
    {KEY_RIGHT, 77, 116, 157},  {KEY_HOME, 71, 119, 151},     {KEY_END, 79, 117, 159},
    {KEY_PAGEUP, 73, 132, 153}, {KEY_PAGEDOWN, 81, 118, 161}, {KEY_INSERT, 82, 146, 162},
    {KEY_DELETE, 83, 147, 163},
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
    static constexpr int by_digit[] = {KEY_INSERT, KEY_END,   KEY_DOWN, KEY_PAGEDOWN, KEY_LEFT,
                                       0,          KEY_RIGHT, KEY_HOME, KEY_UP,       KEY_PAGEUP};
    if (key == KEY_KP_PERIOD) return KEY_DELETE;
    return by_digit[key - KEY_KP0];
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

} // namespace

std::optional<PcCode> pc_code(int key, unsigned mods) {
    Shift s = shift_state(mods);
    if (key >= 32 && key <= 126) {
        if (s == ALT) return alt_char(key);
        return std::nullopt; // a character: it arrives as text
    }
    if (key >= KEY_KP0 && key <= KEY_KP_PERIOD) {
        if (mods & MOD_NUMLOCK) return std::nullopt; // a digit or point: it arrives as text
        int nav = keypad_as_nav(key);
        return nav ? nav_key(nav, s) : std::nullopt;
    }
    if (key >= KEY_F1 && key < KEY_F1 + 12) return function_key(key - KEY_F1 + 1, s);
    switch (key) {
    case KEY_ENTER:
    case KEY_KP_ENTER:
        return plain(13);
    case KEY_ESCAPE:
        return plain(27);
    case KEY_BACKSPACE:
        return plain(8);
    case KEY_TAB:
        return s == SHIFT ? ext(15) : plain(9);
    default:
        return nav_key(key, s);
    }
}

bool text_counts(unsigned mods) {
    return (mods & (MOD_ALT | MOD_CTRL)) == 0;
}

} // namespace tw
