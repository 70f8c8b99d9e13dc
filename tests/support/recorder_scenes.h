// What the tests of the recorders in front of the port (the library's, the
// bank file's) send them: numbered dumps, floods of other traffic past the
// port's queue, and the editor showing its library screen meanwhile.
#pragma once

#include "pc/midi_transport.h"
#include "pc/patch_library.h"
#include "tests/support/script_transport.h"

#include <cstddef>
#include <functional>
#include <string>

namespace tw::test {

// A dump with a body of its own made from `k` (sliders from k, chorus I,
// 16'), for `slot`.
Bytes numbered_dump(int k, int slot);

// `dumps` numbered dumps, dump k for slot k % 128, each followed by 4 KB of
// notes and program changes, written to `fd`; the bytes written.
std::size_t write_dumps_among_flood(int fd, int dumps);

// The scene in which no one reads the port: `dumps` numbered dumps among
// floods far past the port's queue written into the pipe `fifo`, which the
// port behind `front` reads; then, up to 30 s, until `landed` holds (the
// port's reader takes the rest from the pipe in its own time); then what
// `front` hands out: at most what the port's queue holds, the rest of the
// flood lost. Fails the test (ASSERT_NO_FATAL_FAILURE) when any of it does
// not hold.
void dumps_among_flood_until(const std::string& fifo, int dumps, MidiTransport& front,
                             const std::function<bool()>& landed);

// The editor on a PC switched on with `front` as its MIDI port and
// `screen_library` behind its library port: the library screen opens at
// 1 s, twenty numbered dumps (for A11..A34) arrive on `port` at the wire's
// pace from 2.25 s among notes, `at_screen` runs at 2 s later with the
// screen still open, then ESC and F1.
void dumps_while_library_screen_open(MidiTransport& front, ScriptTransport& port,
                                     PatchLibraryPort& screen_library,
                                     const std::function<void()>& at_screen);

} // namespace tw::test
