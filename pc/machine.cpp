#include "pc/machine.h"

#include "pc/host.h"
#include "pc/safe_write.h"

#include <cstdio>
#include <cstdlib>

namespace tw {

namespace {
Pc* bound = nullptr; // the PC the PC program's names reach
} // namespace

// The devices are made in the order of the members: the MPU-401 attaches
// itself at ports that are already there.
Pc::Pc(Host& host, const PcDesc& desc)
    : host(host), keyboard(host), ports(keyboard), clock(host), speaker(host), ega(host),
      mpu(host, ports, keyboard), printer(host, desc.printer), library(host, desc.library),
      audition(host, mpu) {
    safe_write_reset();
    mpu.connect(desc.midi);
    host.attach_pc(this, desc.midi);
    bound = this;
}

Pc::~Pc() {
    audition.player.stop(); // no note is left sounding on the synthesizer
    audition.player.forget();
    if (host.pc() == this) host.attach_pc(nullptr, nullptr);
    mpu.connect(nullptr);
    if (bound == this) bound = nullptr;
}

Pc& bound_pc(const char* device) {
    if (!bound) {
        std::fprintf(stderr, "tonewright: the %s was used before the PC was switched on\n", device);
        std::abort();
    }
    return *bound;
}

Pc* bound_pc_if_on() { return bound; }

} // namespace tw
