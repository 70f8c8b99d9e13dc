// From a key pressed on the host's keyboard to the code a PC BIOS puts in its
// keyboard buffer. Plain code: the SDL host names its keys in these terms.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tw {

// A key that has no character of its own, named as the host's keyboard
// reports it. Keys with a character (letters, digits, punctuation on the
// unshifted layout) are passed as that character (32..126) instead.
enum HostKey : int {
    HOST_KEY_ENTER = 256,
    HOST_KEY_ESCAPE,
    HOST_KEY_BACKSPACE,
    HOST_KEY_TAB,
    HOST_KEY_F1, // HOST_KEY_F1 + k - 1 is Fk, up to HOST_KEY_F1 + 11 for F12
    HOST_KEY_UP = HOST_KEY_F1 + 12,
    HOST_KEY_DOWN,
    HOST_KEY_LEFT,
    HOST_KEY_RIGHT,
    HOST_KEY_HOME,
    HOST_KEY_END,
    HOST_KEY_PAGEUP,
    HOST_KEY_PAGEDOWN,
    HOST_KEY_INSERT,
    HOST_KEY_DELETE,
    HOST_KEY_KP0, // HOST_KEY_KP0 + d is the keypad's digit d
    HOST_KEY_KP_PERIOD = HOST_KEY_KP0 + 10,
    HOST_KEY_KP_ENTER,
    HOST_KEY_PRINTSCREEN,
    HOST_KEY_OTHER,
};

// Modifier keys held with it.
enum : unsigned {
    MOD_SHIFT = 1,
    MOD_CTRL = 2,
    MOD_ALT = 4,
    MOD_NUMLOCK = 8,
};

// What the BIOS stores: an ordinary code, or 0 followed by a scan code.
struct PcCode {
    bool extended = false;
    std::uint8_t code = 0;
    bool operator==(const PcCode&) const = default;
};

// The two forms, as tables of keys write them.
constexpr PcCode plain(std::uint8_t c) {
    return PcCode{false, c};
}
constexpr PcCode ext(std::uint8_t c) {
    return PcCode{true, c};
}

// The code for a key press, or nothing when the key gives no code of its own:
// printable characters come from the host's text input instead, and PrtSc is
// the host's.
std::optional<PcCode> pc_code(int key, unsigned mods);

// Text input is a character typed; with Alt or Ctrl held it is not (SDL
// reports a "2" for Alt+2 as well as the key).
bool text_counts(unsigned mods);

// The codes of typed text (UTF-8), one for each character: printable ASCII
// as itself, any other character as its code in the PC's character set (code
// page 437, e.g. "é" 130) where it has one; characters without one, and
// control characters, give none.
std::vector<std::uint8_t> pc_text(const char* utf8);

} // namespace tw
