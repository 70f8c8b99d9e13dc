// tonewright-devices: the editor and the commands that use the window, MIDI,
// the sound card or the printer, as a program of its own, so that what
// tonewright runs itself loads none of their libraries.
#pragma once

namespace tw {

// Becomes tonewright-devices with the same arguments (argv[0] kept): the one
// beside this program (the build tree), else the one in libexec/tonewright
// beside its bin (installed). Returns only when neither can be started, with
// the exit status after the line on standard error.
int become_devices_program(char** argv);

} // namespace tw
