// The emulated PC as one object: the host it runs on and its devices, each
// holding what it uses. Switching it on is making it; switching it off is its
// end. The PC program's names for its operations (inportb, kbhit, bar ...)
// reach the one PC switched on last, through bound_pc().
#pragma once

#include "pc/audition.h"
#include "pc/clock.h"
#include "pc/ega.h"
#include "pc/keyboard.h"
#include "pc/mpu401.h"
#include "pc/patch_library.h"
#include "pc/ports.h"
#include "pc/printer.h"
#include "pc/speaker.h"

namespace tw {

class Host;
struct MidiTransport;
struct PrinterDestination;
struct PatchLibraryPort;

// What stands behind the PC's ports, chosen by the program that switches it
// on. nullptr: a silent MIDI interface, no printer, no patch library.
struct PcDesc {
    MidiTransport* midi = nullptr;         // behind the MPU-401
    PrinterDestination* printer = nullptr; // behind LPT1
    PatchLibraryPort* library = nullptr;   // behind the patch library port
};

class Pc {
  public:
    // Switched on: every device at its power-on state on `host`, the host
    // told the transport and this PC (its window shows this EGA and types
    // into this keyboard), the PC program's names bound to this PC.
    explicit Pc(Host& host, const PcDesc& desc = {});
    // Switched off: the host lets go of the transport and of this PC, and
    // the names are bound to none.
    ~Pc();
    Pc(const Pc&) = delete;
    Pc& operator=(const Pc&) = delete;

    Host& host; // the one wait, the clock, the tone, the display
    Keyboard keyboard;
    Ports ports;
    Clock clock; // the real-time clock and the C library's generator state
    Speaker speaker;
    Ega ega;
    Mpu401 mpu;
    Printer printer;       // LPT1
    LibraryDevice library; // the patch library port
    Audition audition;     // the notes a patch is heard with, through the MPU-401
};

namespace machine_detail {
inline Pc* bound = nullptr; // the PC the PC program's names reach; set and cleared by Pc alone
[[noreturn]] void no_pc(const char* device);
} // namespace machine_detail

// The PC switched on, which the PC program's names reach. Using one while no
// PC is on is a fault of the program: said on standard error, naming
// `device`, and the program ends. Inline: the editor polls the MPU-401's
// status port hundreds of times a message.
inline Pc& bound_pc(const char* device) {
    if (!machine_detail::bound) machine_detail::no_pc(device);
    return *machine_detail::bound;
}
// The same, or nullptr while none is on.
inline Pc* bound_pc_if_on() {
    return machine_detail::bound;
}

} // namespace tw
