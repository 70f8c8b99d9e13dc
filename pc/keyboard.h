// The keyboard buffer of PC codes: an ordinary key is its character code, an
// extended key is 0 followed by its scan code.
#pragma once

#include <cstdint>
#include <deque>

namespace tw {

class Host;

// Codes of the PC keyboard: an ordinary key is its character code; any other
// key is KEY_EXTENDED followed by its scan code.
inline constexpr std::uint8_t KEY_EXTENDED = 0;
inline constexpr std::uint8_t KEY_BACKSPACE = 8;
inline constexpr std::uint8_t KEY_TAB = 9;
inline constexpr std::uint8_t KEY_ENTER = 13;
inline constexpr std::uint8_t KEY_ESC = 27;

// Scan codes of the keys without a character (after KEY_EXTENDED).
inline constexpr std::uint8_t SCAN_SHIFT_TAB = 15;
inline constexpr std::uint8_t SCAN_F1 = 59; // F1 to F10: 59 to 68
inline constexpr std::uint8_t SCAN_F2 = 60;
inline constexpr std::uint8_t SCAN_F3 = 61;
inline constexpr std::uint8_t SCAN_F4 = 62;
inline constexpr std::uint8_t SCAN_F5 = 63;
inline constexpr std::uint8_t SCAN_F6 = 64;
inline constexpr std::uint8_t SCAN_F7 = 65;
inline constexpr std::uint8_t SCAN_F8 = 66;
inline constexpr std::uint8_t SCAN_F9 = 67;
inline constexpr std::uint8_t SCAN_F10 = 68;
inline constexpr std::uint8_t SCAN_SHIFT_F2 = 85; // Shift+F1 to Shift+F10: 84 to 93
inline constexpr std::uint8_t SCAN_SHIFT_F6 = 89;
inline constexpr std::uint8_t SCAN_SHIFT_F8 = 91;
inline constexpr std::uint8_t SCAN_SHIFT_F9 = 92;
inline constexpr std::uint8_t SCAN_SHIFT_F10 = 93;
inline constexpr std::uint8_t SCAN_CTRL_F8 = 101; // Ctrl+F1 to Ctrl+F10: 94 to 103
inline constexpr std::uint8_t SCAN_HOME = 71;
inline constexpr std::uint8_t SCAN_UP = 72;
inline constexpr std::uint8_t SCAN_PAGE_UP = 73;
inline constexpr std::uint8_t SCAN_LEFT = 75;
inline constexpr std::uint8_t SCAN_RIGHT = 77;
inline constexpr std::uint8_t SCAN_END = 79;
inline constexpr std::uint8_t SCAN_DOWN = 80;
inline constexpr std::uint8_t SCAN_PAGE_DOWN = 81;
inline constexpr std::uint8_t SCAN_INSERT = 82;
inline constexpr std::uint8_t SCAN_DELETE = 83;
inline constexpr std::uint8_t SCAN_F11 = 133;
inline constexpr std::uint8_t SCAN_F12 = 134;
inline constexpr std::uint8_t SCAN_SHIFT_F12 = 136;

class Keyboard {
  public:
    explicit Keyboard(Host& host) : host_(host) {}

    void push(std::uint8_t code);                   // an ordinary key
    void push_extended(std::uint8_t scan);          // 0, then the scan code
    bool waiting() const { return !codes.empty(); } // a code is waiting; no side effects
    void activity() { idle_poll = false; }          // another device was used: kbhit may not sleep
    void clear();                                   // nothing waiting, as at power-on
    int kbhit();
    int getch();

    std::deque<std::uint8_t> codes; // waiting codes, oldest first
    bool idle_poll = false;         // the last kbhit found nothing and nothing else ran since

  private:
    Host& host_; // the wait a key ends
};

// The PC program's names, on the keyboard of the PC switched on.
int kbhit();
int getch();
int toupper(int c);

} // namespace tw
