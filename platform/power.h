// Switching the emulated PC on: every device back at its power-on state and
// given the host it runs on (the one wait, the clock, the tone, the
// display), the MPU-401 with a transport behind it, the printer port with a
// destination. The entry point does this once, after it made the host; the
// tests before every case.
#pragma once

namespace tw {

class Host;
struct MidiTransport;
struct PrinterDestination;

// `midi` and `printer` may be nullptr: a silent interface, no printer.
void pc_power_on(Host& host, MidiTransport* midi = nullptr, PrinterDestination* printer = nullptr);
// Every device lets go of the host, the transport and the printer.
void pc_power_off();

} // namespace tw
