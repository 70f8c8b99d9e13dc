#include "pc/keyboard.h"

#include "pc/host.h"

namespace tw {


namespace {
Host& kb_host() { return pc_host("keyboard"); }
} // namespace


void keyboard_reset() { keyboard = Keyboard{}; }

void keyboard_push(std::uint8_t code) { keyboard.codes.push_back(code); }

void keyboard_push_extended(std::uint8_t scan) {
    keyboard.codes.push_back(0);
    keyboard.codes.push_back(scan);
}

bool key_waiting() { return !keyboard.codes.empty(); }

void keyboard_activity() { keyboard.idle_poll = false; }

// A program that polls kbhit in a loop with nothing else to do is waiting for a
// key: the second empty poll in a row sleeps in the host's wait instead of
// spinning. A single empty poll (as in draining the buffer) returns at once.
int kbhit() {
    if (!keyboard.codes.empty()) {
        keyboard.idle_poll = false;
        return 1;
    }
    kb_host().poll();
    if (keyboard.codes.empty() && keyboard.idle_poll) kb_host().wait(-1);
    keyboard.idle_poll = keyboard.codes.empty();
    return keyboard.codes.empty() ? 0 : 1;
}

int getch() {
    keyboard.idle_poll = false;
    while (keyboard.codes.empty()) kb_host().wait(-1);
    std::uint8_t c = keyboard.codes.front();
    keyboard.codes.pop_front();
    return c;
}

int toupper(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

} // namespace tw
