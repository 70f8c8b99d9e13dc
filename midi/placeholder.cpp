// Stand-ins until the MIDI code lands; each function moves to its own file.
#include "midi/io401.h"
#include "midi/midi.h"

namespace tw {
std::int16_t putcmd(std::uint8_t) { return -1; }
std::int16_t getdata() { return -1; }
std::int16_t putdata(std::uint8_t) { return -1; }
void initmpu() {}
int getmidi() { return 0; }
void sendpatch() {}
} // namespace tw
