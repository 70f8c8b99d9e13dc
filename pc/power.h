// Switching the emulated PC on: every device back at its power-on state and
// given the host it runs on (the one wait, the clock, the tone, the
// display), the MPU-401 with a transport behind it, the printer port with a
// destination, the patch library port with a library. The entry point does
// this once, after it made the host; the tests before every case.
#pragma once

namespace tw {

class Host;
struct MidiTransport;
struct PrinterDestination;
struct PatchLibraryPort;

// `midi`, `printer` and `library` may be nullptr: a silent interface, no
// printer, no patch library.
void pc_power_on(Host& host, MidiTransport* midi = nullptr, PrinterDestination* printer = nullptr,
                 PatchLibraryPort* library = nullptr);
// Every device lets go of the host, the transport, the printer and the library.
void pc_power_off();

} // namespace tw
