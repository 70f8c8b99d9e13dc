#include "pc/machine.h"

#include <cstdio>
#include <cstdlib>

namespace tw {

Pc the_pc;

Host& pc_host(const char* device) {
    if (!the_pc.host) {
        std::fprintf(stderr, "tonewright: the %s was used before the PC was switched on\n", device);
        std::abort();
    }
    return *the_pc.host;
}

} // namespace tw
