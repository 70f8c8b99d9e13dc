#include "host/midi/rtmidi_ports.h"

#include "host/midi/midi_diagnosis.h"
#include "host/midi/midi_rtmidi_jack.h"

#include <RtMidi.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <sstream>
#include <unistd.h>

namespace tw {

namespace {

// Warnings and errors after construction come here instead of standard error
// (a missing server, a port gone); failures are seen by their results.
void quiet(RtMidiError::Type type, const std::string&, void* failed) {
    if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING)
        *static_cast<bool*>(failed) = true;
}

// RtMidi reports a client it could not make (a JACK server gone, or too busy
// to answer in time) only as a warning on standard error, and goes on with half
// an object that tries again at each later call; a JACK output loses a 16 KiB
// ring buffer at each such try. So a warning while the client is made means it
// was not made: the object is dropped whole (and, when `patient`, made again
// while a JACK server listens: a busy server answers a later request). The
// libraries below RtMidi are kept quiet.
template <class T> std::unique_ptr<T> make_once(int api, const std::string& client, bool& absent) {
    std::ostringstream warned;
    std::streambuf* err = std::cerr.rdbuf(warned.rdbuf());
    std::unique_ptr<T> p;
    try {
        p = std::make_unique<T>(static_cast<RtMidi::Api>(api), client);
    } catch (const RtMidiError&) {
    }
    std::cerr.rdbuf(err);
    std::cerr.clear();
    absent = !p; // the system is not there at all
    if (!warned.str().empty()) p.reset();
    return p;
}

template <class T>
std::unique_ptr<T> make(int api, const std::string& client, bool* failed, bool patient) {
    jack_quiet();
    std::unique_ptr<T> p;
    bool absent = false;
    auto attempt = [&] {
        p = make_once<T>(api, client, absent);
        return p || absent;
    };
    if (patient && api == RtMidi::UNIX_JACK)
        ask_jack_patiently(attempt);
    else
        attempt();
    if (!p) {
        *failed = true;
        return nullptr;
    }
    p->setErrorCallback(&quiet, failed);
    return p;
}

// The MIDI systems to look in: the compiled ones that are present. Without
// /dev/snd/seq the ALSA sequencer cannot be opened (and says so on standard
// error); without a server JACK has no ports.
std::vector<int> present_apis() {
    std::vector<RtMidi::Api> compiled;
    RtMidi::getCompiledApi(compiled);
    std::vector<int> apis;
    for (RtMidi::Api a : compiled) {
        if (a == RtMidi::RTMIDI_DUMMY) continue;
        if (a == RtMidi::LINUX_ALSA && access(ALSA_SEQ_DEVICE, R_OK | W_OK) != 0) continue;
        if (a == RtMidi::UNIX_JACK && !jack_server_running()) continue;
        apis.push_back(a);
    }
    return apis;
}

std::vector<std::string> names_of(RtMidi& rt) {
    std::vector<std::string> names;
    unsigned n = rt.getPortCount();
    for (unsigned k = 0; k < n; ++k)
        names.push_back(rt.getPortName(k));
    return names;
}

std::string lower(std::string s) {
    for (char& ch : s)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

bool all_digits(const std::string& s) {
    return !s.empty() && s.size() < 6 &&
           std::all_of(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

} // namespace

std::unique_ptr<RtMidiIn> make_rtmidi_in(int api, const std::string& client, bool* failed,
                                         bool patient) {
    return make<RtMidiIn>(api, client, failed, patient);
}

std::unique_ptr<RtMidiOut> make_rtmidi_out(int api, const std::string& client, bool* failed,
                                           bool patient) {
    return make<RtMidiOut>(api, client, failed, patient);
}

int port_index(RtMidi& rt, const std::string& name) {
    std::vector<std::string> names = names_of(rt);
    auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : int(it - names.begin());
}

int reopen_index(const std::vector<std::string>& names, std::string& name,
                 const std::string& wanted) {
    auto it = std::find(names.begin(), names.end(), name);
    if (it != names.end()) return int(it - names.begin());
    if (all_digits(wanted)) return -1;
    for (std::size_t n = 0; n < names.size(); ++n)
        if (lower(names[n]).find(lower(wanted)) != std::string::npos) {
            name = names[n];
            return int(n);
        }
    return -1;
}

int reopen_index(RtMidi& rt, std::string& name, const std::string& wanted) {
    return reopen_index(names_of(rt), name, wanted);
}

std::string without_system(std::string wanted) {
    std::size_t system = wanted.rfind("  [");
    if (system != std::string::npos && wanted.back() == ']') wanted.erase(system);
    return wanted;
}

const RtMidiPortInfo* find_port(const std::vector<RtMidiPortInfo>& ports, bool input,
                                const std::string& as_given) {
    const std::string wanted = without_system(as_given);
    std::vector<const RtMidiPortInfo*> mine;
    for (const RtMidiPortInfo& p : ports)
        if (p.input == input) mine.push_back(&p);
    if (all_digits(wanted)) {
        std::size_t n = std::stoul(wanted);
        return n < mine.size() ? mine[n] : nullptr;
    }
    for (const RtMidiPortInfo* p : mine)
        if (p->name == wanted) return p;
    for (const RtMidiPortInfo* p : mine)
        if (lower(p->name).find(lower(wanted)) != std::string::npos) return p;
    return nullptr;
}

int rtmidi_virtual_api() {
    std::vector<int> apis = present_apis();
    return apis.empty() ? -1 : apis.front();
}

std::string rtmidi_api_name(int api) {
    switch (api) {
    case RtMidi::LINUX_ALSA:
        return "ALSA";
    case RtMidi::UNIX_JACK:
        return "JACK";
    case RtMidi::MACOSX_CORE:
        return "CoreMIDI";
    case RtMidi::WINDOWS_MM:
        return "Windows MM";
    default:
        return RtMidi::getApiName(static_cast<RtMidi::Api>(api));
    }
}

std::vector<RtMidiPortInfo> rtmidi_ports() {
    std::vector<RtMidiPortInfo> ins, outs;
    bool failed = false; // what goes wrong shows as ports missing from the list
    for (int api : present_apis()) {
        if (auto in = make<RtMidiIn>(api, "TONEWRIGHT list", &failed, true))
            for (const std::string& n : names_of(*in))
                ins.push_back({api, true, n});
        if (auto out = make<RtMidiOut>(api, "TONEWRIGHT list", &failed, true))
            for (const std::string& n : names_of(*out))
                outs.push_back({api, false, n});
    }
    ins.insert(ins.end(), outs.begin(), outs.end());
    return ins;
}

} // namespace tw
