// The PC switched on for a test: every device at power-on on the headless
// host (its clock at 0, nothing scripted, records cleared), `midi` behind the
// MPU-401, `printer` on the printer port and `library` on the library port
// (nullptr: none), and the editor's patch record, shared state, editing
// keys' and library screen's state as at start-up.
#pragma once

#include "core/state.h"
#include "edit/edit.h"
#include "libscreen/libscreen.h"
#include "pc/pc.h"
#include "pc/power.h"
#include "tests/support/headless_host.h"

namespace tw::test {

inline void reset_pc(MidiTransport* midi = nullptr, PrinterDestination* printer = nullptr,
                     PatchLibraryPort* library = nullptr) {
    headless_host().reset();
    pc_power_on(headless_host(), midi, printer, library);
    state_reset();
    edit_reset();
    libscreen_reset();
}

} // namespace tw::test
