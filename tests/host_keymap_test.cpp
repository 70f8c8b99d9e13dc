// Host keys to the codes a PC BIOS delivers.
#include "host/window/keymap.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

// F(1) is HOST_KEY_F1 itself and F(12) lies eleven above it, so the cases count on the host's
// codes for F1 to F12 being consecutive.
constexpr int F(int k) {
    return HOST_KEY_F1 + k - 1;
}

struct KeyCase {
    const char* what;
    // Either a HOST_KEY_ constant or the character on the key. Letters occur in both cases, since
    // 'a' and 'A' with Ctrl must both give plain(1).
    int key;
    // MOD_ bits joined with |, 0 for none. NumLock travels with the held keys: it turns keypad 8
    // from ext(72) into no code, yet leaves F1 at ext(59).
    unsigned mods;
    // std::nullopt means that the key press alone must give no code.
    std::optional<PcCode> code;
};

const KeyCase key_cases[] = {
    // The editor's command keys, and their shifted forms that must not run them.
    {"F1", F(1), 0, ext(59)},
    {"F2", F(2), 0, ext(60)},
    {"F10", F(10), 0, ext(68)},
    {"F11", F(11), 0, ext(133)},
    {"F12", F(12), 0, ext(134)},
    {"Shift+F1", F(1), MOD_SHIFT, ext(84)},
    {"Shift+F10", F(10), MOD_SHIFT, ext(93)},
    {"Ctrl+F1", F(1), MOD_CTRL, ext(94)},
    {"Ctrl+F10", F(10), MOD_CTRL, ext(103)},
    {"Alt+F1", F(1), MOD_ALT, ext(104)},
    {"Alt+F10", F(10), MOD_ALT, ext(113)},
    {"Shift+F11", F(11), MOD_SHIFT, ext(135)},
    {"Ctrl+F12", F(12), MOD_CTRL, ext(138)},
    {"Alt+F12", F(12), MOD_ALT, ext(140)},
    {"Alt wins over Ctrl and Shift", F(1), MOD_ALT | MOD_CTRL | MOD_SHIFT, ext(104)},
    {"Ctrl wins over Shift", F(5), MOD_CTRL | MOD_SHIFT, ext(98)},
    {"NumLock does not change F1", F(1), MOD_NUMLOCK, ext(59)},
    // The keys with codes of their own.
    {"Enter", HOST_KEY_ENTER, 0, plain(13)},
    {"keypad Enter", HOST_KEY_KP_ENTER, MOD_NUMLOCK, plain(13)},
    {"ESC", HOST_KEY_ESCAPE, 0, plain(27)},
    {"Backspace", HOST_KEY_BACKSPACE, 0, plain(8)},
    {"Shift+Backspace", HOST_KEY_BACKSPACE, MOD_SHIFT, plain(8)},
    {"Tab", HOST_KEY_TAB, 0, plain(9)},
    {"Shift+Tab", HOST_KEY_TAB, MOD_SHIFT, ext(15)},
    // Cursor keys.
    {"Up", HOST_KEY_UP, 0, ext(72)},
    {"Down", HOST_KEY_DOWN, 0, ext(80)},
    {"Left", HOST_KEY_LEFT, 0, ext(75)},
    {"Right", HOST_KEY_RIGHT, 0, ext(77)},
    {"Home", HOST_KEY_HOME, 0, ext(71)},
    {"End", HOST_KEY_END, 0, ext(79)},
    {"PgUp", HOST_KEY_PAGEUP, 0, ext(73)},
    {"PgDn", HOST_KEY_PAGEDOWN, 0, ext(81)},
    {"Ins", HOST_KEY_INSERT, 0, ext(82)},
    {"Del", HOST_KEY_DELETE, 0, ext(83)},
    {"Shift+Up", HOST_KEY_UP, MOD_SHIFT, ext(72)},
    {"Ctrl+Left", HOST_KEY_LEFT, MOD_CTRL, ext(115)},
    {"Ctrl+PgUp", HOST_KEY_PAGEUP, MOD_CTRL, ext(132)},
    {"Alt+Down", HOST_KEY_DOWN, MOD_ALT, ext(160)},
    // The keypad: cursor keys without NumLock, text with it.
    {"keypad 8 without NumLock", HOST_KEY_KP0 + 8, 0, ext(72)},
    {"keypad 0 without NumLock", HOST_KEY_KP0 + 0, 0, ext(82)},
    {"keypad 3 without NumLock", HOST_KEY_KP0 + 3, 0, ext(81)},
    {"keypad point without NumLock", HOST_KEY_KP_PERIOD, 0, ext(83)},
    {"keypad 5 without NumLock", HOST_KEY_KP0 + 5, 0, std::nullopt},
    {"keypad 8 with NumLock", HOST_KEY_KP0 + 8, MOD_NUMLOCK, std::nullopt},
    // Alt with a character key: its scan code (more in alt_scan_codes).
    {"Alt+Shift+G", 'G', MOD_ALT | MOD_SHIFT, ext(34)},
    {"Alt with a key the BIOS has no code for", ';', MOD_ALT, std::nullopt},
    // Characters come as text; the key itself gives nothing.
    {"a", 'a', 0, std::nullopt},
    {"Shift+a", 'a', MOD_SHIFT, std::nullopt},
    // Ctrl with a letter: the ASCII control codes the PC gives.
    {"Ctrl+a", 'a', MOD_CTRL, plain(1)},
    {"Ctrl+z", 'z', MOD_CTRL, plain(26)},
    {"Ctrl+Shift+A", 'A', MOD_CTRL | MOD_SHIFT, plain(1)},
    {"Ctrl+H is Backspace's code", 'h', MOD_CTRL, plain(8)},
    {"Ctrl+M is Enter's", 'm', MOD_CTRL, plain(13)},
    {"Ctrl+[ is ESC's", '[', MOD_CTRL, plain(27)},
    {"Ctrl+\\", '\\', MOD_CTRL, plain(28)},
    {"Ctrl+]", ']', MOD_CTRL, plain(29)},
    {"Ctrl with a key the BIOS has no code for", ';', MOD_CTRL, std::nullopt},
    {"Ctrl+Alt+a is Alt's", 'a', MOD_CTRL | MOD_ALT, ext(30)},
    {"space", ' ', 0, std::nullopt},
    // The host's own and unknown keys.
    {"PrtSc", HOST_KEY_PRINTSCREEN, 0, std::nullopt},
    {"an unknown key", HOST_KEY_OTHER, 0, std::nullopt},
    {"a code below space", 5, 0, std::nullopt},
};

// Alt with a character key gives the key's scan code, as the BIOS does:
// the top row's digits and - =, and letters of each row.
const struct {
    char key;
    std::uint8_t scan;
} alt_scan_codes[] = {
    {'1', 120}, {'2', 121}, {'9', 128}, {'0', 129}, {'-', 130}, {'=', 131},
    {'q', 16},  {'p', 25},  {'a', 30},  {'l', 38},  {'z', 44},  {'m', 50},
};

void expect_pc_code(const KeyCase& t) {
    SCOPED_TRACE(t.what);
    std::optional<PcCode> got = pc_code(t.key, t.mods);
    ASSERT_EQ(got.has_value(), t.code.has_value());
    if (got) {
        EXPECT_EQ(got->extended, t.code->extended);
        EXPECT_EQ(int(got->code), int(t.code->code));
    }
}

TEST(HostKeymap, KeysGiveTheirPcCodes) {
    for (const KeyCase& t : key_cases)
        expect_pc_code(t);
    for (const auto& a : alt_scan_codes) {
        const std::string what = std::string("Alt+") + char(std::toupper(a.key));
        expect_pc_code({what.c_str(), a.key, MOD_ALT, ext(a.scan)});
    }
}

// Typed text: one code per character, beyond ASCII in the PC's code page 437.
const struct {
    const char* what;
    // UTF-8, ended by a zero byte. Broken sequences are written as \x escapes; the literal "\xc3"
    // is closed before its 'a' because the escape would otherwise take that letter as another hex
    // digit.
    const char* text;
    // Empty when no character has a code. A character without one leaves no gap and no substitute:
    // the euro sign between b and c just drops out.
    std::vector<std::uint8_t> codes;
} text_cases[] = {
    {"ASCII as itself", "aZ9!~ ", {'a', 'Z', '9', '!', '~', ' '}},
    {"e acute", "\u00e9", {130}},
    {"u umlaut, A umlaut, n tilde", "\u00fc\u00c4\u00f1", {129, 142, 164}},
    {"sharp s, pound, one half", "\u00df\u00a3\u00bd", {225, 156, 171}},
    {"three bytes in UTF-8: the full block", "\u2588", {219}},
    {"no code for the euro sign or a CJK character", "\u20ac\u4e2d", {}},
    {"a four-byte character", "\U0001F600", {}},
    {"control characters are no text", "\t\x7f", {}},
    {"between characters", "a\u00e9b\u20acc", {'a', 130, 'b', 'c'}},
    {"a broken sequence is skipped, the rest kept",
     "\xc3"
     "a\xe9",
     {'a'}},
    {"a sequence cut at the end", "x\xe2\x96", {'x'}},
};

TEST(HostKeymap, TypedTextGivesItsPcCodes) {
    for (const auto& t : text_cases) {
        SCOPED_TRACE(t.what);
        // Compares length, order and values at once, so a surplus code fails too. Being an EXPECT,
        // it lets the remaining rows run after a failure.
        EXPECT_EQ(pc_text(t.text), t.codes);
    }
}

} // namespace
} // namespace tw
