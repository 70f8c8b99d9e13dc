// Opening the MIDI port that the host options name.
#pragma once

#include "platform/midi_transport.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace tw {

class Host;

// What "auto" does when no interface is connected: the editor takes the
// simulated synthesizer, so that it can be tried at once; a command that
// stores or sends patches refuses, so that no simulated patch passes for one
// of the synthesizer's.
enum class NoInterface { use_sim, refuse };

// in_port and out_port as the options give them ("auto", "sim", "virtual",
// "raw:PATH", or a port name or number as list_midi_ports prints it); out_port
// empty means the same as in_port. On failure: nullptr and one line in `error`
// naming the port and --list-ports. `notice` gets a line for standard error
// when auto falls back to the simulated synthesizer.
// The transport serves its timed work in `host`'s waits and wakes it when
// bytes arrive.
std::unique_ptr<MidiTransport> open_midi(Host& host, const std::string& in_port,
                                         const std::string& out_port, std::string& error,
                                         std::string& notice,
                                         NoInterface none = NoInterface::use_sim);

// Every input and output port, one a line: number, direction, name.
void list_midi_ports(std::ostream& out);

} // namespace tw
