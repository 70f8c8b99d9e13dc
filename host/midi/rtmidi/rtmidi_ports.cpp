#include "host/midi/rtmidi/rtmidi_ports.h"

#include "host/midi/jack/jack_server.h"

#include <RtMidi.h>

#include <algorithm>
#include <iostream>
#include <sstream>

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

// The MIDI systems to look in: the compiled ones but the ALSA sequencer and
// JACK, which have back ends of their own.
std::vector<int> other_apis() {
    std::vector<RtMidi::Api> compiled;
    RtMidi::getCompiledApi(compiled);
    std::vector<int> apis;
    for (RtMidi::Api a : compiled)
        if (a != RtMidi::RTMIDI_DUMMY && a != RtMidi::LINUX_ALSA && a != RtMidi::UNIX_JACK)
            apis.push_back(a);
    return apis;
}

std::vector<std::string> names_of(RtMidi& rt) {
    std::vector<std::string> names;
    unsigned n = rt.getPortCount();
    for (unsigned k = 0; k < n; ++k)
        names.push_back(rt.getPortName(k));
    return names;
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

int reopen_index(RtMidi& rt, std::string& name, const std::string& wanted) {
    return reopen_index(names_of(rt), name, wanted);
}

int rtmidi_virtual_api() {
    std::vector<int> apis = other_apis();
    return apis.empty() ? -1 : apis.front();
}

int rtmidi_api_of(const std::string& system) {
    for (int api : other_apis())
        if (rtmidi_api_name(api) == system) return api;
    return -1;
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

std::vector<MidiPortInfo> rtmidi_ports() {
    std::vector<MidiPortInfo> ins, outs;
    bool failed = false; // what goes wrong shows as ports missing from the list
    for (int api : other_apis()) {
        if (auto in = make<RtMidiIn>(api, "TONEWRIGHT list", &failed, true))
            for (const std::string& n : names_of(*in))
                ins.push_back({rtmidi_api_name(api), true, n});
        if (auto out = make<RtMidiOut>(api, "TONEWRIGHT list", &failed, true))
            for (const std::string& n : names_of(*out))
                outs.push_back({rtmidi_api_name(api), false, n});
    }
    ins.insert(ins.end(), outs.begin(), outs.end());
    return ins;
}

} // namespace tw
