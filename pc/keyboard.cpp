#include "pc/keyboard.h"

#include "pc/host.h"
#include "pc/machine.h"

namespace tw {

void Keyboard::push(std::uint8_t code) {
    codes.push_back(code);
}

void Keyboard::push_extended(std::uint8_t scan) {
    codes.push_back(0);
    codes.push_back(scan);
}

void Keyboard::clear() {
    codes.clear();
    idle_poll = false;
}

// A program that polls kbhit in a loop with nothing else to do is waiting for a
// key: the second empty poll in a row sleeps in the host's wait instead of
// spinning. A single empty poll (as in draining the buffer) returns at once.
int Keyboard::kbhit() {
    if (!codes.empty()) {
        idle_poll = false;
        return 1;
    }
    host_.poll();
    if (codes.empty() && idle_poll) host_.wait(-1);
    idle_poll = codes.empty();
    return codes.empty() ? 0 : 1;
}

int Keyboard::getch() {
    idle_poll = false;
    while (codes.empty())
        host_.wait(-1);
    std::uint8_t c = codes.front();
    codes.pop_front();
    return c;
}

int kbhit() {
    return bound_pc("keyboard").keyboard.kbhit();
}
int getch() {
    return bound_pc("keyboard").keyboard.getch();
}

int toupper(int c) {
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

} // namespace tw
