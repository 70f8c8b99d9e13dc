// I/O ports and the interrupt flag. A read or write goes to the device
// registered at that port, as a driver reaches its card through read/write hooks.
#pragma once

#include <cstdint>

namespace tw {

struct PortDevice {
    virtual ~PortDevice() = default;
    virtual std::uint8_t in(int port) = 0;
    virtual void out(int port, std::uint8_t value) = 0;
};

struct Ports {
    PortDevice* device[0x400] = {}; // ISA I/O space
    bool interrupts = true;         // the CPU's interrupt flag
    unsigned disable_count = 0;     // how often disable() ran (tests)
};


void ports_reset();
void register_port(int port, PortDevice* dev); // nullptr removes it

std::uint8_t inportb(int port); // an empty port reads 0xFF, as an open ISA bus
void outportb(int port, std::uint8_t value);
void disable();
void enable();

} // namespace tw

// The device is a part of the one PC.
#include "platform/machine.h"
