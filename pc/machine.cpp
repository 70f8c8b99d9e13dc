#include "pc/machine.h"

#include "pc/host.h"
#include "pc/safe_write.h"

#include <cstdio>
#include <cstdlib>

namespace tw {

// The devices are made in the order of the members: the MPU-401 attaches
// itself at ports that are already there.
Pc::Pc(Host& host, const PcDesc& desc)
    : host(host), keyboard(host), ports(keyboard), clock(host), speaker(host), ega(host),
      mpu(host, ports, keyboard), printer(host, desc.printer), library(host, desc.library),
      audition(host, mpu) {
    safe_write_reset();
    mpu.connect(desc.midi);
    host.attach_pc(this, desc.midi);
    machine_detail::bound = this;
}

Pc::~Pc() {
    audition.player.stop(); // no note is left sounding on the synthesizer
    audition.player.forget();
    if (host.pc() == this) host.attach_pc(nullptr, nullptr);
    mpu.connect(nullptr);
    if (machine_detail::bound == this) machine_detail::bound = nullptr;
}

void machine_detail::no_pc(const char* device) {
    std::fprintf(stderr, "tonewright: the %s was used before the PC was switched on\n", device);
    std::abort();
}

} // namespace tw
