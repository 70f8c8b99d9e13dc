/*
 * Carries MIDI bytes between RtMidi and the host. open() settles the MIDI system and the port
 * names and makes the first connection; from then on check() compares those names with the ports
 * present and rebuilds the RtMidi objects when a port has gone. Input arrives on RtMidi's thread
 * in on_message() and waits in queue_, under queue_mutex_, until receive() takes it. Output goes
 * straight to RtMidi, without a queue.
 */
#include "host/midi/midi_rtmidi.h"

#include <RtMidi.h>

namespace tw {

std::unique_ptr<RtMidiTransport> RtMidiTransport::open(Host* host, const std::string& port,
                                                       MidiDirection dir, std::string& error,
                                                       const std::string& own_name,
                                                       std::function<void()> on_event) {
    std::unique_ptr<RtMidiTransport> t(new RtMidiTransport());
    t->host_ = host;
    t->dir_ = dir;
    t->own_name_ = own_name;
    t->on_event_ = std::move(on_event);
    if (port == "virtual") {
        t->virtual_ = true;
        t->api_ = rtmidi_virtual_api();
        if (t->api_ < 0) {
            error = "cannot make a virtual MIDI port: neither the ALSA sequencer nor a JACK "
                    "server is there (see --list-ports)";
            return nullptr;
        }
    } else {
        std::vector<RtMidiPortInfo> ports = rtmidi_ports();
        const RtMidiPortInfo* in = receives(dir) ? find_port(ports, true, port) : nullptr;
        const RtMidiPortInfo* out = sends(dir) ? find_port(ports, false, port) : nullptr;
        // With both directions wanted, the one name must match an input and an output. When
        // neither matches, the input is the one reported.
        if ((receives(dir) && !in) || (sends(dir) && !out)) {
            const char* which = receives(dir) && !in ? "input" : "output";
            error = std::string("no MIDI ") + which + " port '" + port + "' (see --list-ports)";
            return nullptr;
        }
        // One api_ serves both directions, here and at every reconnect, so the two ports must
        // share a system.
        if (in && out && in->api != out->api) {
            error = "MIDI port '" + port +
                    "' names ports of two MIDI systems; name each with "
                    "--midi-in and --midi-out (see --list-ports)";
            return nullptr;
        }
        t->api_ = in ? in->api : out->api;
        t->spec_ = without_system(port);
        if (in) t->in_name_ = in->name;
        if (out) t->out_name_ = out->name;
    }
    // Only this first connection is fatal; after it a failed connect() leaves check() to try
    // again.
    if (!t->connect()) {
        error = "cannot open MIDI port '" + port + "' (" + rtmidi_api_name(t->api_) +
                ") (see --list-ports)";
        return nullptr;
    }
    // Without a host nothing here calls service(), so the owner must call check() itself to get
    // reconnects.
    if (host) {
        t->next_check_us_ = host->now_us() + RTMIDI_CHECK_INTERVAL_US;
        host->add_timed(t.get());
    }
    return t;
}

// The host lets go of the object before its parts go. The explicit disconnect() matters: queue_,
// its mutex and on_event_ are declared after in_ and so would be destroyed first, while RtMidi's
// thread could still be in on_message().
RtMidiTransport::~RtMidiTransport() {
    if (host_) host_->remove_timed(this);
    disconnect();
}

std::string RtMidiTransport::name() const {
    return port_title(virtual_, own_name_, rtmidi_api_name(api_), in_name_, out_name_);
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
        std::lock_guard<std::mutex> lock(t->queue_mutex_);
        t->queue_.push(msg->data(), msg->size());
    }
    // Told after the lock is released, so that an on_event_ that calls receive() does not wait on
    // its own thread's lock.
    t->tell();
}

// Builds both directions from nothing. A false return may leave in_ or out_ made, but connected_
// stays false and the next call clears them.
bool RtMidiTransport::connect() {
    disconnect();
    failed_ = false;
    if (receives(dir_)) {
        in_ = make_rtmidi_in(api_, own_name_, &failed_);
        if (!in_) return false;
        in_->ignoreTypes(false, true, true); // SysEx passes; timing and active sensing do not
        in_->setCallback(&RtMidiTransport::on_message, this);
        if (virtual_) {
            in_->openVirtualPort(own_name_);
        } else {
            // Port numbers shift as ports come and go, so the index is looked up by name at each
            // opening.
            int k = reopen_index(*in_, in_name_, spec_);
            if (k < 0) return false;
            in_->openPort(unsigned(k), own_name_);
        }
    }
    if (sends(dir_)) {
        out_ = make_rtmidi_out(api_, own_name_, &failed_);
        if (!out_) return false;
        if (virtual_) {
            out_->openVirtualPort(own_name_);
        } else {
            int k = reopen_index(*out_, out_name_, spec_);
            if (k < 0) return false;
            out_->openPort(unsigned(k), own_name_);
        }
    }
    // openPort() and openVirtualPort() return nothing; a failure shows only in the flag handed to
    // the objects when they were made.
    if (failed_) return false;
    connected_ = true;
    return true;
}

// queue_ is left alone, so bytes that arrived before the port went away can still be read.
void RtMidiTransport::disconnect() {
    connected_ = false;
    in_.reset();
    out_.reset();
}

bool RtMidiTransport::still_there() {
    if (virtual_) return true;
    if (in_ && port_index(*in_, in_name_) < 0) return false;
    if (out_ && port_index(*out_, out_name_) < 0) return false;
    return true;
}

// A port found gone and reopened within one call leaves connected_ as it was, so tell() is not
// called for it.
bool RtMidiTransport::check() {
    bool was = connected_;
    if (connected_ && !still_there()) disconnect();
    if (!connected_) connect();
    if (connected_ != was) tell();
    return connected_;
}

bool RtMidiTransport::receive(std::uint8_t& byte) {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    return queue_.pop(byte);
}

// The interface hands over whole messages: each goes out as one.
void RtMidiTransport::send(const std::uint8_t* msg, std::size_t n) {
    if (!connected_ || !out_ || n == 0) return;
    out_->sendMessage(msg, n);
}

std::int64_t RtMidiTransport::next_deadline_us() {
    return next_check_us_;
}

void RtMidiTransport::service(std::int64_t now_us) {
    // Counted from this call and not from the old deadline: a check served late, at 5,300,000, is
    // next due at 6,300,000, with no burst to catch up.
    next_check_us_ = now_us + RTMIDI_CHECK_INTERVAL_US;
    check();
}

} // namespace tw
