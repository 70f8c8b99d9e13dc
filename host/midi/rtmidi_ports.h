// The ports of the MIDI systems that RtMidi reaches (the ALSA sequencer,
// JACK, CoreMIDI, Windows MM), and how a name the user gives finds one: the
// listing, the matching, and finding a port again after it came back.
#pragma once

#include <memory>
#include <string>
#include <vector>

class RtMidi;
class RtMidiIn;
class RtMidiOut;

namespace tw {

struct RtMidiPortInfo {
    int api = 0;        // RtMidi::Api
    bool input = false; // a port to receive from (another program's or device's output)
    std::string name;
};

// Every input port, then every output port, of every MIDI system present.
std::vector<RtMidiPortInfo> rtmidi_ports();
// The MIDI system's short name: "ALSA", "JACK" ...
std::string rtmidi_api_name(int api);
// The first MIDI system in which a virtual port pair can be made; < 0: none.
int rtmidi_virtual_api();

// A port name as the user may have copied it from the listing, without the
// MIDI system printed after it ("UM-ONE 20:0  [ALSA]").
std::string without_system(std::string wanted);
// The port of one direction that `wanted` names: a number counts the ports of
// that direction; a name matches as printed, else as a part regardless of case.
const RtMidiPortInfo* find_port(const std::vector<RtMidiPortInfo>& ports, bool input,
                                const std::string& wanted);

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
// The port to reopen: the one last used (`name`) if it is listed, else, when
// the user named it (`wanted`), one that matches the name again (a JACK
// client that came back may carry another number: "JUNOSIM-02" for
// "JUNOSIM-01"); `name` becomes that port's. < 0: none.
int reopen_index(RtMidi& rt, std::string& name, const std::string& wanted);
// The same among `names`.
int reopen_index(const std::vector<std::string>& names, std::string& name,
                 const std::string& wanted);

} // namespace tw
