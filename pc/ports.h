// I/O ports and the interrupt flag. A read or write goes to the device
// registered at that port, as a driver reaches its card through read/write hooks.
#pragma once

#include "pc/keyboard.h"

#include <cstdint>

namespace tw {

struct PortDevice {
    virtual ~PortDevice() = default;
    virtual std::uint8_t in(int port) = 0;
    virtual void out(int port, std::uint8_t value) = 0;
};

// Reads of a port that its device has answered in advance: the next `left`
// reads give `value`, each counted in *count, and nothing else happens in the
// device meanwhile. A status port polled to the end of a wait that is already
// over reads the same at every read; so it costs no call into the device.
struct PortRun {
    int port = -1;
    int left = 0;
    std::uint8_t value = 0;
    std::uint64_t* count = nullptr;
};

class Ports {
  public:
    explicit Ports(Keyboard& keyboard) : keyboard_(keyboard) {}

    void attach(int port, PortDevice* dev); // nullptr removes it
    // The next `reads` reads of `port` give `value` and count in *count (a
    // device does this for itself, while it is attached at the port).
    void answer_reads(int port, std::uint8_t value, int reads, std::uint64_t* count);
    // Ends the run of `port`; returns how many of its reads were not made.
    int end_run(int port);
    // An empty port reads 0xFF, as an open ISA bus; a port in a run of
    // answered reads gives the run's value without a call into its device.
    std::uint8_t in(int port) {
        keyboard_.activity();
        if (port == run.port && run.left > 0) {
            --run.left;
            ++*run.count;
            return run.value;
        }
        if (port < 0 || port >= 0x400 || !device[port]) return 0xFF;
        return device[port]->in(port);
    }
    void out(int port, std::uint8_t value);

    PortDevice* device[0x400] = {}; // ISA I/O space
    bool interrupts = true;         // the CPU's interrupt flag
    unsigned disable_count = 0;     // how often disable() ran (tests)
    PortRun run;                    // the one run of answered reads, if any

  private:
    Keyboard& keyboard_; // told of every access: kbhit may not sleep after one
};

// The PC program's names, on the ports of the PC switched on.
std::uint8_t inportb(int port);
void outportb(int port, std::uint8_t value);
void disable();
void enable();

} // namespace tw
