/*
 * Gives the program time, random numbers and number text; all but itoa go through the bound PC's
 * Clock, so the random sequence belongs to that PC.
 */
#include "pc/clock.h"

#include "pc/host.h"
#include "pc/machine.h"

#include <ctime>

namespace tw {

time_t Clock::now() const {
    return fixed_time >= 0 ? fixed_time : time_t(std::time(nullptr));
}

// The linear congruential generator of the C standard's example, in 32-bit
// unsigned arithmetic so that every platform gives the same sequence.
int Clock::next_random() {
    rand_state = rand_state * 1103515245u + 12345u;
    // The low 16 bits are dropped: from state 1 the new state is 1103527590, which gives 16838.
    return int((rand_state >> 16) & 0x7FFFu);
}

long Clock::millis() const {
    return long(host.now_us() / 1000);
}

time_t time(time_t* t) {
    time_t now = bound_pc("clock").clock.now();
    if (t) *t = now;
    return now;
}

void srand(unsigned seed) {
    bound_pc("clock").clock.seed(seed);
}
int rand() {
    return bound_pc("clock").clock.next_random();
}
long millis() {
    return bound_pc("clock").clock.millis();
}

char* itoa(int value, char* s, int radix) {
    if (radix < 2 || radix > 36) {
        s[0] = '\0';
        return s;
    }
    char tmp[40];
    int n = 0;
    bool neg = radix == 10 && value < 0;
    // Negating as unsigned keeps the lowest int defined. Other radices show the bit pattern: -1 in
    // radix 16 gives ffffffff.
    unsigned u = neg ? 0u - unsigned(value) : unsigned(value);
    do {
        unsigned d = u % unsigned(radix);
        tmp[n++] = char(d < 10 ? '0' + d : 'a' + d - 10);
        u /= unsigned(radix);
    } while (u);
    int k = 0;
    if (neg) s[k++] = '-';
    // Digits were produced lowest first, so they are copied backwards.
    while (n)
        s[k++] = tmp[--n];
    s[k] = '\0';
    return s;
}

} // namespace tw
