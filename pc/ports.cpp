#include "pc/ports.h"

#include "pc/keyboard.h"

namespace tw {


void ports_reset() { ports = Ports{}; }

void register_port(int port, PortDevice* dev) {
    if (port < 0 || port >= 0x400) return;
    end_port_run(port); // the answers were the old device's
    ports.device[port] = dev;
}

void answer_port_reads(int port, std::uint8_t value, int reads, std::uint64_t* count) {
    if (port < 0 || port >= 0x400 || !count || reads <= 0) return;
    ports.run = {port, reads, value, count};
}

int end_port_run(int port) {
    if (ports.run.port != port) return 0;
    const int left = ports.run.left;
    ports.run = PortRun{};
    return left;
}

std::uint8_t inportb(int port) {
    keyboard_activity();
    PortRun& r = ports.run;
    if (port == r.port && r.left > 0) {
        --r.left;
        ++*r.count;
        return r.value;
    }
    if (port < 0 || port >= 0x400 || !ports.device[port]) return 0xFF;
    return ports.device[port]->in(port);
}

void outportb(int port, std::uint8_t value) {
    keyboard_activity();
    if (port < 0 || port >= 0x400 || !ports.device[port]) return;
    ports.device[port]->out(port, value);
}

void disable() {
    ports.interrupts = false;
    ++ports.disable_count;
}

void enable() { ports.interrupts = true; }

} // namespace tw
