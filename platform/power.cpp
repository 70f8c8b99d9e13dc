#include "platform/power.h"

#include "platform/clock.h"
#include "platform/ega.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mpu401.h"
#include "platform/patch_library.h"
#include "platform/ports.h"
#include "platform/printer.h"
#include "platform/safe_write.h"
#include "platform/speaker.h"

namespace tw {

namespace {

Host* powered_host = nullptr; // told of the transport at power-on, and at power-off

void connect_host(Host* host) {
    keyboard_connect_host(host);
    clock_connect_host(host);
    speaker_connect_host(host);
    ega_connect_host(host);
    printer_connect_host(host);
    mpu401_connect_host(host);
    library_connect_host(host);
}

} // namespace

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
    connect_host(&host);
    printer.dest = printer_dest;
    library_device.port = library;
    mpu401_connect(midi);
    powered_host = &host;
    host.set_transport(midi);
}

void pc_power_off() {
    if (powered_host) powered_host->set_transport(nullptr);
    powered_host = nullptr;
    mpu401_connect(nullptr);
    printer.dest = nullptr;
    library_device.port = nullptr;
    connect_host(nullptr);
}

} // namespace tw
