#include "platform/host/midi/midi_rtmidi.h"

#include "platform/host/midi/midi_rtmidi_jack.h"

#include <RtMidi.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <unistd.h>

namespace tw {

namespace {

// Warnings and errors after construction come here instead of standard error
// (a missing server, a port gone); failures are seen by their results.
void quiet(RtMidiError::Type type, const std::string&, void* failed) {
    if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING)
        *static_cast<bool*>(failed) = true;
}

bool failed_flag = false; // set by quiet() for the objects made below

// RtMidi and the libraries below it report on standard error while a client
// is made (an absent server); that is not an error here, so it is kept quiet.
template <class T> std::unique_ptr<T> make(int api, const std::string& client) {
    jack_quiet();
    std::streambuf* err = std::cerr.rdbuf(nullptr);
    std::unique_ptr<T> p;
    try {
        p = std::make_unique<T>(static_cast<RtMidi::Api>(api), client);
    } catch (const RtMidiError&) {
    }
    std::cerr.rdbuf(err);
    std::cerr.clear();
    if (p) p->setErrorCallback(&quiet, &failed_flag);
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
        if (a == RtMidi::LINUX_ALSA && access("/dev/snd/seq", R_OK | W_OK) != 0) continue;
        if (a == RtMidi::UNIX_JACK && !jack_server_running()) continue;
        apis.push_back(a);
    }
    return apis;
}

template <class T> std::vector<std::string> names_of(T& rt) {
    std::vector<std::string> names;
    unsigned n = rt.getPortCount();
    for (unsigned k = 0; k < n; ++k)
        names.push_back(rt.getPortName(k));
    return names;
}

template <class T> int index_of(T& rt, const std::string& name) {
    std::vector<std::string> names = names_of(rt);
    auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : int(it - names.begin());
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

// The port to reopen: the one last used if it is listed, else, when the user
// named it, one that matches the name again (a JACK client that came back
// may carry another number: "JUNOSIM-02" for "JUNOSIM-01").
template <class T> int reopen_index(T& rt, std::string& name, const std::string& wanted) {
    int k = index_of(rt, name);
    if (k >= 0 || all_digits(wanted)) return k;
    std::vector<std::string> names = names_of(rt);
    for (std::size_t n = 0; n < names.size(); ++n)
        if (lower(names[n]).find(lower(wanted)) != std::string::npos) {
            name = names[n];
            return int(n);
        }
    return -1;
}

// The port of one direction that `wanted` names: a number counts the ports of
// that direction; a name matches as printed, else as a part regardless of case.
const RtMidiPortInfo* find_port(const std::vector<RtMidiPortInfo>& ports, bool input,
                                std::string wanted) {
    // A name copied with the MIDI system that list_midi_ports prints after it.
    std::size_t system = wanted.rfind("  [");
    if (system != std::string::npos && wanted.back() == ']') wanted.erase(system);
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

// The first MIDI system in which a virtual port pair can be made.
int virtual_api() {
    std::vector<int> apis = present_apis();
    return apis.empty() ? -1 : apis.front();
}

} // namespace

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
    for (int api : present_apis()) {
        if (auto in = make<RtMidiIn>(api, "TONEWRIGHT list"))
            for (const std::string& n : names_of(*in))
                ins.push_back({api, true, n});
        if (auto out = make<RtMidiOut>(api, "TONEWRIGHT list"))
            for (const std::string& n : names_of(*out))
                outs.push_back({api, false, n});
    }
    ins.insert(ins.end(), outs.begin(), outs.end());
    return ins;
}

std::unique_ptr<RtMidiTransport> RtMidiTransport::open(const std::string& port, MidiDirection dir,
                                                       std::string& error, Host* host,
                                                       const std::string& own_name,
                                                       std::function<void()> on_event) {
    std::unique_ptr<RtMidiTransport> t(new RtMidiTransport());
    t->host_ = host;
    t->dir_ = dir;
    t->own_name_ = own_name;
    t->on_event_ = std::move(on_event);
    if (port == "virtual") {
        t->virtual_ = true;
        t->api_ = virtual_api();
        if (t->api_ < 0) {
            error = "cannot make a virtual MIDI port: neither the ALSA sequencer nor a JACK "
                    "server is there (see --list-ports)";
            return nullptr;
        }
    } else {
        std::vector<RtMidiPortInfo> ports = rtmidi_ports();
        const RtMidiPortInfo* in = receives(dir) ? find_port(ports, true, port) : nullptr;
        const RtMidiPortInfo* out = sends(dir) ? find_port(ports, false, port) : nullptr;
        if ((receives(dir) && !in) || (sends(dir) && !out)) {
            const char* which = receives(dir) && !in ? "input" : "output";
            error = std::string("no MIDI ") + which + " port '" + port + "' (see --list-ports)";
            return nullptr;
        }
        if (in && out && in->api != out->api) {
            error = "MIDI port '" + port +
                    "' names ports of two MIDI systems; name each with "
                    "--midi-in and --midi-out (see --list-ports)";
            return nullptr;
        }
        t->api_ = in ? in->api : out->api;
        t->spec_ = port;
        std::size_t system = t->spec_.rfind("  [");
        if (system != std::string::npos && t->spec_.back() == ']') t->spec_.erase(system);
        if (in) t->in_name_ = in->name;
        if (out) t->out_name_ = out->name;
    }
    if (!t->connect()) {
        error = "cannot open MIDI port '" + port + "' (" + rtmidi_api_name(t->api_) +
                ") (see --list-ports)";
        return nullptr;
    }
    if (host) {
        t->next_check_us_ = host->now_us() + RTMIDI_CHECK_INTERVAL_US;
        host->add_timed(t.get());
    }
    return t;
}

RtMidiTransport::~RtMidiTransport() {
    // Leaves the host's timed work first, so that no check can reconnect an object being torn
    // down.
    if (host_) host_->remove_timed(this);
    disconnect();
}

std::string RtMidiTransport::name() const {
    if (virtual_) return "virtual " + own_name_ + " (" + rtmidi_api_name(api_) + ")";
    if (in_name_.empty()) return out_name_;
    if (out_name_.empty() || out_name_ == in_name_) return in_name_;
    return in_name_ + " / " + out_name_;
}

void RtMidiTransport::tell() {
    if (on_event_)
        on_event_();
    else if (host_)
        host_->wake();
}

void RtMidiTransport::on_message(double, std::vector<unsigned char>* msg, void* self) {
    auto* t = static_cast<RtMidiTransport*>(self);
    {
        // The lock ends before tell(), so an event handler may call receive() without deadlocking
        // on the same mutex.
        std::lock_guard<std::mutex> lock(t->queue_mutex_);
        t->queue_.push(msg->data(), msg->size());
    }
    t->tell();
}

bool RtMidiTransport::connect() {
    disconnect();
    if (api_ == RtMidi::UNIX_JACK) {
        watch_ = std::make_unique<JackWatch>([this] { tell(); });
        if (!watch_->open()) return false;
    }
    failed_flag = false;
    if (receives(dir_)) {
        in_ = make<RtMidiIn>(api_, own_name_);
        if (!in_) return false;
        in_->ignoreTypes(false, true, true); // SysEx passes; timing and active sensing do not
        in_->setCallback(&RtMidiTransport::on_message, this);
        if (virtual_) {
            in_->openVirtualPort(own_name_);
        } else {
            int k = reopen_index(*in_, in_name_, spec_);
            if (k < 0) return false;
            in_->openPort(unsigned(k), own_name_);
        }
    }
    if (sends(dir_)) {
        out_ = make<RtMidiOut>(api_, own_name_);
        if (!out_) return false;
        if (virtual_) {
            out_->openVirtualPort(own_name_);
        } else {
            int k = reopen_index(*out_, out_name_, spec_);
            if (k < 0) return false;
            out_->openPort(unsigned(k), own_name_);
        }
    }
    if (failed_flag) return false;
    connected_ = true;
    return true;
}

void RtMidiTransport::disconnect() {
    connected_ = false;
    in_.reset();
    out_.reset();
    watch_.reset();
}

bool RtMidiTransport::still_there() {
    if (watch_ && !watch_->alive()) return false;
    if (virtual_) return true;
    if (watch_) {
        if (in_ && !watch_->connected_to(in_name_, own_name_)) return false;
        if (out_ && !watch_->connected_to(out_name_, own_name_)) return false;
        return true;
    }
    if (in_ && index_of(*in_, in_name_) < 0) return false;
    if (out_ && index_of(*out_, out_name_) < 0) return false;
    return true;
}

bool RtMidiTransport::check() {
    bool was = connected_;
    if (connected_ && !still_there()) disconnect();
    if (!connected_) connect();
    // Compares only the state before and after: a port lost and reopened within one check goes
    // from true to true and tells nobody.
    if (connected_ != was) tell();
    return connected_;
}

bool RtMidiTransport::receive(std::uint8_t& byte) {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    return queue_.pop(byte);
}

// The interface hands over whole messages: each goes out as one.
void RtMidiTransport::send(const std::uint8_t* msg, std::size_t n) {
    // Messages sent while the port is away are dropped, not kept for its return.
    if (!connected_ || !out_ || n == 0) return;
    out_->sendMessage(msg, n);
}

std::int64_t RtMidiTransport::next_deadline_us() {
    // A JACK server that went away is noticed at once.
    if (connected_ && watch_ && !watch_->alive()) return 0;
    return next_check_us_;
}

void RtMidiTransport::service(std::int64_t now_us) {
    // Counted from now, not from the old deadline, so a late call causes no burst of catch-up
    // checks.
    next_check_us_ = now_us + RTMIDI_CHECK_INTERVAL_US;
    check();
}

} // namespace tw
