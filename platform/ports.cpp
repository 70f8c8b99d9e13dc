/*
 * Passes each port access to the device registered in a table of 0x400 entries; disable and enable
 * only record the interrupt flag.
 */
#include "platform/ports.h"

#include "platform/keyboard.h"

namespace tw {


void ports_reset() { ports = Ports{}; }

void register_port(int port, PortDevice* dev) {
    // The last registration of a port wins; numbers outside the table are ignored.
    if (port >= 0 && port < 0x400) ports.device[port] = dev;
}

std::uint8_t inportb(int port) {
    // Runs before the port is checked, so reading an empty port counts as activity too.
    keyboard_activity();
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
