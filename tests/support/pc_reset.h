// The PC a test switches on, on the headless host: each switch_on makes a new
// Pc (the one before is switched off first), which the PC program's names
// then reach; switch_off ends it.
#pragma once

#include "core/state.h"
#include "edit/edit.h"
#include "libscreen/libscreen.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "tests/support/headless_host.h"

#include <memory>

namespace tw::test {

// The PC a test switched on; made after the headless host, so that it ends
// before the host does when the test program ends.
inline std::unique_ptr<Pc>& test_pc_slot() {
    headless_host();
    static std::unique_ptr<Pc> pc;
    return pc;
}

// A new PC on the headless host as it is now (its clock and what it has
// scheduled kept): `midi` behind the MPU-401, `printer` on the printer port
// and `library` on the library port (nullptr: none).
inline Pc& switch_on(MidiTransport* midi = nullptr, PrinterDestination* printer = nullptr,
                     PatchLibraryPort* library = nullptr) {
    test_pc_slot().reset();
    test_pc_slot() = std::make_unique<Pc>(headless_host(), PcDesc{midi, printer, library});
    return *test_pc_slot();
}

inline void switch_off() {
    test_pc_slot().reset();
}

// A test from its start: the headless host at its start (its clock at 0,
// nothing scripted, records cleared), a new PC on it, and the editor's patch
// record, shared state, editing keys' and library screen's state as at
// start-up.
inline Pc& reset_pc(MidiTransport* midi = nullptr, PrinterDestination* printer = nullptr,
                    PatchLibraryPort* library = nullptr) {
    test_pc_slot().reset();
    headless_host().reset();
    state_reset();
    edit_reset();
    libscreen_reset();
    return switch_on(midi, printer, library);
}

// The PC the test switched on last.
inline Pc& pc() {
    return bound_pc("test's PC");
}

// No device at any I/O port of the test's PC, the interrupt flag set.
inline void empty_ports() {
    Ports& ports = pc().ports;
    for (int port = 0; port < 0x400; ++port)
        ports.attach(port, nullptr);
    test::pc().ports.interrupts = true;
    test::pc().ports.disable_count = 0;
}

} // namespace tw::test
