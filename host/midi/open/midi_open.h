// Opening the MIDI port that the host options name.
#pragma once

#include "host/midi/midi_direction.h"
#include "host/midi/port_names.h"
#include "pc/midi_transport.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace tw {

class Host;

// What "auto" does when no interface is connected: the editor takes the
// simulated synthesizer, so that it can be tried at once; a command that
// stores or sends patches refuses, so that no simulated patch passes for one
// of the synthesizer's.
enum class NoInterface { use_sim, refuse };

// The simulated synthesizer as a transport on `host` under `name` ("" for
// its own name), made by the program that offers it: the host does not know
// the simulator. An empty one refuses "sim" and never falls back to it.
using OpenSimulation =
    std::function<std::unique_ptr<MidiTransport>(Host& host, const std::string& name)>;

// in_port and out_port as the options give them ("auto", "sim", "virtual",
// "raw:PATH", or a port name or number as list_midi_ports prints it); out_port
// empty means the same as in_port. On failure: nullptr and one line in `error`
// naming the port and --list-ports. `notice` gets a line for standard error
// when auto falls back to the simulated synthesizer (`sim`).
// The transport serves its timed work in `host`'s waits and wakes it when
// bytes arrive.
std::unique_ptr<MidiTransport> open_midi(Host& host, const std::string& in_port,
                                         const std::string& out_port, std::string& error,
                                         std::string& notice, const OpenSimulation& sim,
                                         NoInterface none = NoInterface::use_sim);

// One port as list_midi_ports prints it (a number, a name or a part of one,
// raw:PATH), or "virtual" for a port pair that other programs connect to,
// on the MIDI system it is found in, under our client name `own_name`. `on_event` runs on
// the transport's thread after bytes arrived or the connection changed
// (default: wake `host`, which may be nullptr). nullptr and one line in
// `error` when no port matches or it cannot be opened.
std::unique_ptr<MidiTransport> open_midi_port(Host* host, const std::string& port,
                                              MidiDirection dir, std::string& error,
                                              const std::string& own_name,
                                              std::function<void()> on_event = {});

// Whether `port`, as open_midi_port gave it, is a port of a JACK server (by
// its back end: a JACK port's name, "JUNOSIM:out", need not say so).
bool on_jack_server(const MidiTransport& port);

// Every port of every MIDI system there is, inputs first: the ALSA
// sequencer's, JACK's, then those of the systems RtMidi reaches.
std::vector<MidiPortInfo> midi_ports();

// Every input and output port, one a line: number, direction, name.
void list_midi_ports(std::ostream& out);

} // namespace tw
