// Stand-in until the transports land.
#include "platform/host/midi_open.h"

#include <ostream>

namespace tw {
std::unique_ptr<MidiTransport> open_midi(const std::string&, const std::string&, std::string& error,
                                         std::string&) {
    error = "no MIDI transports are built yet";
    return nullptr;
}
void list_midi_ports(std::ostream&) {}
} // namespace tw
