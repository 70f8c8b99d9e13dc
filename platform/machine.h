// The emulated PC as one object: its devices, and the host it runs on from
// power-on to power-off (platform/power.h). The PC program's names for the
// devices (`ega`, `keyboard`, `mpu`, `printer`, `ports`, `pc_clock`,
// `library_device`, `audition`) stay the editor's way in: each is bound, once, to its
// part of the_pc. Every device header includes this one at its end, so a file
// that names a device has the whole PC.
#pragma once

#include "platform/clock.h"
#include "platform/phrase_player.h"
#include "platform/ega.h"
#include "platform/keyboard.h"
#include "platform/mpu401.h"
#include "platform/patch_library.h"
#include "platform/ports.h"
#include "platform/printer.h"

namespace tw {

class Host;

struct Pc {
    Host* host = nullptr; // the one wait, the clock, the tone, the display; nullptr while off
    Clock clock;
    Ports ports;
    Keyboard keyboard;
    Ega ega;
    Mpu401 mpu;
    Printer printer;
    LibraryDevice library;
    PhrasePlayer audition;
};

extern Pc the_pc;

inline Clock& pc_clock = the_pc.clock; // the real-time clock and the C library's generator state
inline Ports& ports = the_pc.ports;    // the I/O space
inline Keyboard& keyboard = the_pc.keyboard; // the keyboard buffer
inline Ega& ega = the_pc.ega;                // the one EGA adapter
inline Mpu401& mpu = the_pc.mpu;             // the MPU-401
inline Printer& printer = the_pc.printer;    // LPT1
inline LibraryDevice& library_device = the_pc.library; // the patch library port
inline PhrasePlayer& audition = the_pc.audition;       // the notes a patch is heard with

// The host the PC was switched on with. A device used before power-on is a
// fault of the program: said on standard error, naming `device`, and the
// program ends.
Host& pc_host(const char* device);

} // namespace tw
