// The ports of the MIDI systems that RtMidi reaches and that have no back end
// of their own here (CoreMIDI, Windows MM; the ALSA sequencer and JACK are
// read directly), and making RtMidi's clients without their noise.
#pragma once

#include "host/midi/port_names.h"

#include <memory>
#include <string>
#include <vector>

class RtMidi;
class RtMidiIn;
class RtMidiOut;

namespace tw {

// Every input port, then every output port, of those MIDI systems.
std::vector<MidiPortInfo> rtmidi_ports();
// The MIDI system's short name: "ALSA", "JACK", "CoreMIDI" ...
std::string rtmidi_api_name(int api);
// The RtMidi::Api of a system named so; < 0: none of those systems.
int rtmidi_api_of(const std::string& system);
// The first of those systems in which a virtual port pair can be made; < 0: none.
int rtmidi_virtual_api();

// A client of `api` named `client`, quiet while it is made (an absent server
// says so on standard error); its later errors set `*failed` (the flag of the
// one transport that owns it). nullptr, and `*failed` set, when it cannot be
// made: never a half-made client. `patient`: a JACK server that listens but
// does not give the client is asked again for a while (ask_jack_patiently).
std::unique_ptr<RtMidiIn> make_rtmidi_in(int api, const std::string& client, bool* failed,
                                         bool patient = false);
std::unique_ptr<RtMidiOut> make_rtmidi_out(int api, const std::string& client, bool* failed,
                                           bool patient = false);

// The index of the port named `name` among `rt`'s ports; < 0: not there.
int port_index(RtMidi& rt, const std::string& name);
// reopen_index among `rt`'s ports.
int reopen_index(RtMidi& rt, std::string& name, const std::string& wanted);

} // namespace tw
