/*
 * Routes port writes to the device attached at that number and keeps the single run of answered
 * reads that Ports::in() uses up. The free functions reach the ports through bound_pc().
 */
#include "pc/ports.h"

#include "pc/keyboard.h"
#include "pc/machine.h"

namespace tw {

void Ports::attach(int port, PortDevice* dev) {
    if (port < 0 || port >= 0x400) return;
    end_run(port); // the answers were the old device's
    device[port] = dev;
}

void Ports::answer_reads(int port, std::uint8_t value, int reads, std::uint64_t* count) {
    if (port < 0 || port >= 0x400 || !count || reads <= 0) return;
    // There is one run only: a new one replaces what was left of the last, whichever port that was
    // for.
    run = {port, reads, value, count};
}

int Ports::end_run(int port) {
    if (run.port != port) return 0;
    const int left = run.left;
    run = PortRun{};
    return left;
}

void Ports::out(int port, std::uint8_t value) {
    keyboard_.activity();
    if (port < 0 || port >= 0x400 || !device[port]) return;
    device[port]->out(port, value);
}

std::uint8_t inportb(int port) {
    return bound_pc("I/O port").ports.in(port);
}

void outportb(int port, std::uint8_t value) {
    bound_pc("I/O port").ports.out(port, value);
}

void disable() {
    Ports& ports = bound_pc("CPU").ports;
    ports.interrupts = false;
    ++ports.disable_count;
}

void enable() {
    bound_pc("CPU").ports.interrupts = true;
}

} // namespace tw
