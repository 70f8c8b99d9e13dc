// The ports of the MIDI systems as the listing names them, and how a name
// the user gives finds one: the matching, and finding a port again after it
// came back. Each back end lists its own ports in these terms.
#pragma once

#include <string>
#include <vector>

namespace tw {

struct MidiPortInfo {
    std::string system; // the MIDI system's short name: "ALSA", "JACK" ...
    bool input = false; // a port to receive from (another program's or device's output)
    std::string name;
};

// A port name as the user may have copied it from the listing, without the
// MIDI system printed after it ("UM-ONE 20:0  [ALSA]").
std::string without_system(std::string wanted);
// The port of one direction that `wanted` names: a number counts the ports of
// that direction; a name matches as printed, else as a part regardless of case.
const MidiPortInfo* find_port(const std::vector<MidiPortInfo>& ports, bool input,
                              const std::string& wanted);
// The port to reopen among `names`: the one last used (`name`) if it is
// listed, else, when the user named it (`wanted`), one that matches the name
// again (a JACK client that came back may carry another number: "JUNOSIM-02"
// for "JUNOSIM-01"); `name` becomes that port's. < 0: none.
int reopen_index(const std::vector<std::string>& names, std::string& name,
                 const std::string& wanted);

} // namespace tw
