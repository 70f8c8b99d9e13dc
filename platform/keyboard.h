// The keyboard buffer of PC codes: an ordinary key is its character code, an
// extended key is 0 followed by its scan code.
#pragma once

#include <cstdint>
#include <deque>

namespace tw {

class Host;

struct Keyboard {
    std::deque<std::uint8_t> codes; // waiting codes, oldest first
    bool idle_poll = false;         // the last kbhit found nothing and nothing else ran since
};

extern Keyboard keyboard; // the PC's keyboard buffer

void keyboard_reset();
void keyboard_connect_host(Host* host); // the host whose wait kbhit and getch sleep in (power-on)
void keyboard_push(std::uint8_t code);          // an ordinary key
void keyboard_push_extended(std::uint8_t scan); // 0, then the scan code
bool key_waiting();                             // a code is waiting; no side effects
void keyboard_activity();                       // another device was used: kbhit may not sleep

int kbhit();
int getch();
int toupper(int c);

} // namespace tw
