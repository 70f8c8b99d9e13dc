/*
 * Resets the devices first and then attaches the host, transport, printer and library, because a
 * reset such as mpu401_reset or library_reset replaces the whole device, its connection included.
 * Power-off silences the notes before it detaches anything.
 */
#include "platform/power.h"

#include "platform/audition.h"
#include "platform/clock.h"
#include "platform/ega.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/mpu401.h"
#include "platform/patch_library.h"
#include "platform/ports.h"
#include "platform/printer.h"
#include "platform/safe_write.h"
#include "platform/speaker.h"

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
    audition_reset();
    mpu401_reset(); // after ports_reset: it registers at its ports
    the_pc.host = &host;
    printer.dest = printer_dest;
    library_device.port = library;
    mpu401_connect(midi);
    host.set_transport(midi);
}

void pc_power_off() {
    // Has to come while the transport is still connected, or the note-offs could not reach the
    // synthesizer.
    audition_stop(); // no note is left sounding on the synthesizer
    audition_reset();
    if (the_pc.host) the_pc.host->set_transport(nullptr);
    mpu401_connect(nullptr);
    printer.dest = nullptr;
    library_device.port = nullptr;
    // Cleared last, so the steps above still run with a host.
    the_pc.host = nullptr;
}

} // namespace tw
