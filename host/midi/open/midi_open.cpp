// Opening the MIDI port that the host options name: the simulated
// synthesizer, a raw device, an RtMidi port or a virtual pair, or, by
// default, the first interface that is connected.
#include "host/midi/open/midi_open.h"

#include "host/midi/alsa_seq/alsa_seq_transport.h"
#include "host/midi/jack/jack_server.h"
#include "host/midi/jack/jack_transport.h"
#include "host/midi/open/midi_diagnosis.h"
#include "host/midi/raw/raw_transport.h"
#include "host/midi/rtmidi/rtmidi_transport.h"
#include "host/midi/split_transport.h"

#include <algorithm>
#include <cctype>
#include <ostream>

namespace tw {

namespace {

constexpr const char* RAW_PREFIX = "raw:";
constexpr const char* SIM_FALLBACK_NAME = "simulated Juno-106 (no MIDI interface found)";

bool contains(const std::string& s, const char* part) {
    std::string a = s, b = part;
    for (char& ch : a)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return a.find(b) != std::string::npos;
}

// A port that may lead to a synthesizer: not the ALSA through port, not our
// own or junosim's ports, not a JACK system port (the server's own, which
// has no MIDI hardware behind it unless a bridge was configured).
bool interface_port(const MidiPortInfo& p) {
    if (contains(p.name, "MIDI THROUGH") || contains(p.name, "TONEWRIGHT") ||
        contains(p.name, "JUNOSIM"))
        return false;
    return !(p.system == "JACK" && p.name.rfind("system:", 0) == 0);
}

// The client part of a port name ("UM-ONE" of "UM-ONE:UM-ONE MIDI 1 20:0").
std::string client_of(const std::string& name) {
    return name.substr(0, name.find(':'));
}

// A raw device that is busy or refused: the reason and the fix instead of
// the pointer to --list-ports.
void explain_raw(const std::string& path, std::string& error) {
    MidiProbe probe = system_midi_probe();
    int err = probe.open_error(path);
    if (raw_device_advice(path, err, probe, {}).empty()) return; // nothing to add: no port look-up
    std::string advice = raw_device_advice(path, err, probe, midi_ports());
    const std::string see = " (see --list-ports)";
    if (error.size() >= see.size() &&
        error.compare(error.size() - see.size(), see.size(), see) == 0)
        error.erase(error.size() - see.size());
    error += ": " + advice;
}

// A port not found or not opened: what the missing MIDI systems are, with
// their fixes (the ports of a missing system are not listed).
void explain_systems(std::string& error) {
    for (const std::string& line : midi_system_problems(system_midi_probe()))
        error += "; " + line;
}

// A port as the listing names it, or "virtual": each through the back end of
// its MIDI system (the ALSA sequencer's bounds what it gathers of a message,
// JACK's keeps the server's real-time cycle free of locks, RtMidi reaches the
// other systems).
std::unique_ptr<MidiTransport> open_listed(Host* host, const std::string& port, MidiDirection dir,
                                           std::string& error, const std::string& own_name,
                                           std::function<void()> on_event) {
    PortDesc desc{"", "", port, dir, own_name, std::move(on_event)};
    if (port == "virtual") {
        if (alsa_seq_present()) return AlsaSeqTransport::open(host, std::move(desc), error);
        if (jack_server_running()) return JackTransport::open(host, std::move(desc), error);
        const int api = rtmidi_virtual_api();
        if (api >= 0) return RtMidiTransport::open(host, std::move(desc), api, error);
        error = "cannot make a virtual MIDI port: neither the ALSA sequencer nor a JACK "
                "server is there (see --list-ports)";
        return nullptr;
    }
    std::vector<MidiPortInfo> ports = midi_ports();
    const MidiPortInfo* in = receives(dir) ? find_port(ports, true, port) : nullptr;
    const MidiPortInfo* out = sends(dir) ? find_port(ports, false, port) : nullptr;
    if ((receives(dir) && !in) || (sends(dir) && !out)) {
        const char* which = receives(dir) && !in ? "input" : "output";
        error = std::string("no MIDI ") + which + " port '" + port + "' (see --list-ports)";
        return nullptr;
    }
    if (in && out && in->system != out->system) {
        error = "MIDI port '" + port +
                "' names ports of two MIDI systems; name each with "
                "--midi-in and --midi-out (see --list-ports)";
        return nullptr;
    }
    const std::string system = (in ? in : out)->system;
    desc.in_name = in ? in->name : "";
    desc.out_name = out ? out->name : "";
    desc.wanted = without_system(port);
    if (system == "ALSA") return AlsaSeqTransport::open(host, std::move(desc), error);
    if (system == "JACK") return JackTransport::open(host, std::move(desc), error);
    return RtMidiTransport::open(host, std::move(desc), rtmidi_api_of(system), error);
}

// The first interface with both an input and an output port (the output
// with the input's name, else one of the same client); else the first raw
// MIDI device; else the simulated synthesizer.
std::unique_ptr<MidiTransport> open_auto(Host& host, MidiDirection dir, NoInterface none,
                                         const OpenSimulation& sim, std::string& error,
                                         std::string& notice) {
    std::vector<MidiPortInfo> ports = midi_ports();
    std::vector<const MidiPortInfo*> ins, outs;
    for (const MidiPortInfo& p : ports)
        if (interface_port(p)) (p.input ? ins : outs).push_back(&p);
    const MidiPortInfo* in = nullptr;
    const MidiPortInfo* out = nullptr;
    if (dir == MidiDirection::In && !ins.empty()) in = ins.front();
    if (dir == MidiDirection::Out && !outs.empty()) out = outs.front();
    for (const MidiPortInfo* i : ins) {
        if (dir != MidiDirection::Both || in) break;
        for (const MidiPortInfo* o : outs)
            if (o->system == i->system && o->name == i->name) out = o;
        for (const MidiPortInfo* o : outs)
            if (!out && o->system == i->system && client_of(o->name) == client_of(i->name)) out = o;
        if (out) in = i;
    }
    std::string e;
    if (in && out && in->name != out->name) {
        auto a = open_listed(&host, in->name, MidiDirection::In, e, OWN_PORT_NAME, {});
        auto b =
            a ? open_listed(&host, out->name, MidiDirection::Out, e, OWN_PORT_NAME, {}) : nullptr;
        if (a && b) return std::make_unique<SplitTransport>(std::move(a), std::move(b));
    } else if (in || out) {
        if (auto t = open_listed(&host, in ? in->name : out->name, dir, e, OWN_PORT_NAME, {}))
            return t;
    }
    std::string raw_notice; // a device node is never a one-way FIFO
    for (const std::string& path : system_midi_probe().raw_devices())
        if (auto t = RawTransport::open(&host, path, dir, e, raw_notice)) return t;
    if (none == NoInterface::refuse || !sim) {
        error = "no MIDI interface found: connect the Juno-106's interface, or name a port "
                "with --midi ('tonewright --list-ports' lists the ports and what is missing; "
                "--midi sim is the simulated synthesizer)";
        explain_systems(error);
        return nullptr;
    }
    // Said plainly, in the window title too: an owner whose cable or port is
    // wrong must not take the simulated patches for the synthesizer's.
    notice = "no MIDI interface found: using the simulated synthesizer; 'tonewright "
             "--list-ports' lists the ports and what is missing";
    return sim(host, SIM_FALLBACK_NAME);
}

std::unique_ptr<MidiTransport> open_one(Host& host, const std::string& port, MidiDirection dir,
                                        NoInterface none, const OpenSimulation& sim,
                                        std::string& error, std::string& notice) {
    if (port == "sim") {
        if (sim) return sim(host, "");
        error = "sim: no simulated synthesizer in this program";
        return nullptr;
    }
    if (port == "auto") return open_auto(host, dir, none, sim, error, notice);
    if (port.rfind(RAW_PREFIX, 0) == 0) {
        std::string path = port.substr(std::string(RAW_PREFIX).size());
        if (path.empty()) {
            error = "raw: needs a device path, as in raw:/dev/snd/midiC1D0 (see --list-ports)";
            return nullptr;
        }
        auto t = RawTransport::open(&host, path, dir, error, notice);
        if (!t) explain_raw(path, error);
        return t;
    }
    if (port.empty()) {
        error = "no MIDI port named (see --list-ports)";
        return nullptr;
    }
    auto t = open_listed(&host, port, dir, error, OWN_PORT_NAME, {});
    if (!t) explain_systems(error);
    return t;
}

} // namespace

std::unique_ptr<MidiTransport> open_midi_port(Host* host, const std::string& port,
                                              MidiDirection dir, std::string& error,
                                              const std::string& own_name,
                                              std::function<void()> on_event) {
    if (port.rfind(RAW_PREFIX, 0) == 0 && port.size() > std::string(RAW_PREFIX).size()) {
        const std::string path = port.substr(std::string(RAW_PREFIX).size());
        std::string notice;
        auto t = RawTransport::open(host, path, dir, error, notice, std::move(on_event));
        if (!t) explain_raw(path, error);
        return t;
    }
    return open_listed(host, port, dir, error, own_name, std::move(on_event));
}

bool on_jack_server(const MidiTransport& port) {
    const auto* p = dynamic_cast<const PortTransport*>(&port);
    return p && p->system() == "JACK";
}

std::unique_ptr<MidiTransport> open_midi(Host& host, const std::string& in_port,
                                         const std::string& out_port, std::string& error,
                                         std::string& notice, const OpenSimulation& sim,
                                         NoInterface none) {
    if (out_port.empty() || out_port == in_port)
        return open_one(host, in_port, MidiDirection::Both, none, sim, error, notice);
    std::unique_ptr<MidiTransport> in =
        open_one(host, in_port, MidiDirection::In, none, sim, error, notice);
    if (!in) return nullptr;
    std::unique_ptr<MidiTransport> out =
        open_one(host, out_port, MidiDirection::Out, none, sim, error, notice);
    if (!out) return nullptr;
    return std::make_unique<SplitTransport>(std::move(in), std::move(out));
}

std::vector<MidiPortInfo> midi_ports() {
    std::vector<MidiPortInfo> ins, outs;
    for (auto* listing : {&alsa_seq_ports, &jack_ports, &rtmidi_ports})
        for (MidiPortInfo& p : listing())
            (p.input ? ins : outs).push_back(std::move(p));
    ins.insert(ins.end(), outs.begin(), outs.end());
    return ins;
}

void list_midi_ports(std::ostream& out) {
    std::vector<MidiPortInfo> ports = midi_ports();
    int number[2] = {0, 0}; // outputs, inputs: each direction counts from 0
    for (const MidiPortInfo& p : ports) {
        int n = number[p.input]++;
        out << n << (p.input ? " in  " : " out ") << p.name << "  [" << p.system << "]\n";
    }
    MidiProbe probe = system_midi_probe();
    std::vector<std::string> raw = probe.raw_devices();
    for (const std::string& path : raw)
        out << "- in/out " << RAW_PREFIX << path << '\n';
    if (ports.empty() && raw.empty())
        out << "no MIDI ports (--midi sim uses the simulated synthesizer, --midi virtual makes "
               "a port pair)\n";
    for (const std::string& line : midi_problems(probe, ports))
        out << line << '\n';
}

} // namespace tw
