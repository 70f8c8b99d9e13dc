// From a key pressed on the host's keyboard to the code a PC BIOS puts in its
// keyboard buffer. Plain code: the SDL host names its keys in these terms.
#pragma once

#include <cstdint>
#include <optional>

namespace tw {

// A key that has no character of its own, named as the host's keyboard
// reports it. Keys with a character (letters, digits, punctuation on the
// unshifted layout) are passed as that character (32..126) instead.
enum HostKey : int {
    KEY_ENTER = 256,
    KEY_ESCAPE,
    KEY_BACKSPACE,
    KEY_TAB,
    KEY_F1, // KEY_F1 + k - 1 is Fk, up to KEY_F1 + 11 for F12
    KEY_UP = KEY_F1 + 12,
    KEY_DOWN,
    KEY_LEFT,
    KEY_RIGHT,
    KEY_HOME,
    KEY_END,
    KEY_PAGEUP,
    KEY_PAGEDOWN,
    KEY_INSERT,
    KEY_DELETE,
    KEY_KP0, // KEY_KP0 + d is the keypad's digit d
    KEY_KP_PERIOD = KEY_KP0 + 10,
    KEY_KP_ENTER,
    KEY_PRINTSCREEN,
    KEY_OTHER,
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

// The code for a key press, or nothing when the key gives no code of its own:
// printable characters come from the host's text input instead, and PrtSc is
// the host's.
std::optional<PcCode> pc_code(int key, unsigned mods);

// Text input is a character typed; with Alt or Ctrl held it is not (SDL
// reports a "2" for Alt+2 as well as the key).
bool text_counts(unsigned mods);

} // namespace tw
