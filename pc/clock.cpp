#include "pc/clock.h"

#include "pc/host.h"

#include <ctime>

namespace tw {


namespace {
} // namespace


void clock_reset() { pc_clock = Clock{}; }

time_t time(time_t* t) {
    time_t now = pc_clock.fixed_time >= 0 ? pc_clock.fixed_time : time_t(std::time(nullptr));
    if (t) *t = now;
    return now;
}

void srand(unsigned seed) { pc_clock.rand_state = seed & 0xFFFFu; }

// The linear congruential generator of the C standard's example, in 32-bit
// unsigned arithmetic so that every platform gives the same sequence.
int rand() {
    pc_clock.rand_state = pc_clock.rand_state * 1103515245u + 12345u;
    return int((pc_clock.rand_state >> 16) & 0x7FFFu);
}

char* itoa(int value, char* s, int radix) {
    if (radix < 2 || radix > 36) {
        s[0] = '\0';
        return s;
    }
    char tmp[40];
    int n = 0;
    bool neg = radix == 10 && value < 0;
    unsigned u = neg ? 0u - unsigned(value) : unsigned(value);
    do {
        unsigned d = u % unsigned(radix);
        tmp[n++] = char(d < 10 ? '0' + d : 'a' + d - 10);
        u /= unsigned(radix);
    } while (u);
    int k = 0;
    if (neg) s[k++] = '-';
    while (n) s[k++] = tmp[--n];
    s[k] = '\0';
    return s;
}

long millis() { return long(pc_host("clock").now_us() / 1000); }

} // namespace tw
