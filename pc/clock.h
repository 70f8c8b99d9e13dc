// The PC's clock, random numbers and decimal text.
#pragma once

#include <cstdint>

namespace tw {

class Host;

using time_t = long;

struct Clock {
    explicit Clock(Host& host) : host(host) {}
    time_t now() const; // whole seconds since 1 January 1970
    void seed(unsigned seed) { rand_state = seed & 0xFFFFu; }
    int next_random();
    long millis() const;

    Host& host;                   // its clock, for bounded waits
    time_t fixed_time = -1;       // >= 0: time() answers this (tests)
    std::uint32_t rand_state = 1; // the generator's state; srand(1) is the start-up state
};

// The PC program's names, on the clock of the PC switched on.
time_t time(time_t* t);    // whole seconds since 1 January 1970
void srand(unsigned seed); // only the low 16 bits count
int rand();                // 0 to 32767, the same sequence for the same seed everywhere
char* itoa(int value, char* s, int radix);
long millis(); // milliseconds on the host's clock, for bounded waits

} // namespace tw
