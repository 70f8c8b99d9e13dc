/*
 * Resets the devices and then wires them to the host, transport, printer and library they are
 * given. Power-off undoes the wiring only and resets nothing.
 */
#include "pc/power.h"

#include "pc/clock.h"
#include "pc/ega.h"
#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/mpu401.h"
#include "pc/patch_library.h"
#include "pc/ports.h"
#include "pc/printer.h"
#include "pc/safe_write.h"
#include "pc/speaker.h"

namespace tw {

void pc_power_on(Host& host, MidiTransport* midi, PrinterDestination* printer_dest,
                 PatchLibraryPort* library) {
    keyboard_reset();
    ega_reset();
    ports_reset();
    clock_reset();
    safe_write_reset();
    printer_reset();
    library_reset();
    mpu401_reset(); // after ports_reset: it registers at its ports
    the_pc.host = &host;
    printer.dest = printer_dest;
    library_device.port = library;
    mpu401_connect(midi);
    host.set_transport(midi);
}

void pc_power_off() {
    // Done while the_pc.host is still set, as it is cleared last; a second power-off finds it null
    // and skips this.
    if (the_pc.host) the_pc.host->set_transport(nullptr);
    mpu401_connect(nullptr);
    printer.dest = nullptr;
    library_device.port = nullptr;
    the_pc.host = nullptr;
}

} // namespace tw
