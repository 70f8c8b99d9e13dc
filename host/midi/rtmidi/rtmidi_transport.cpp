/*
 * Carries MIDI between RtMidi ports and the program. RtMidi's callback pushes each message into a
 * mutex-guarded queue and calls tell(); receive() takes it out byte by byte, while send() hands
 * its bytes straight to the output. connect() builds anew the sides that the direction asks for,
 * still_there() looks their ports up by name, and let_go() drops both.
 */
#include "host/midi/rtmidi/rtmidi_transport.h"

#include <RtMidi.h>

namespace tw {

RtMidiTransport::RtMidiTransport(Host* host, PortDesc desc, int api)
    : PortTransport(host, std::move(desc), rtmidi_api_name(api)), api_(api) {}

std::unique_ptr<RtMidiTransport> RtMidiTransport::open(Host* host, PortDesc desc, int api,
                                                       std::string& error) {
    std::unique_ptr<RtMidiTransport> t(new RtMidiTransport(host, std::move(desc), api));
    if (!t->begin()) {
        error = "cannot open MIDI port '" + t->desc_.wanted + "' (" + rtmidi_api_name(api) +
                ") (see --list-ports)";
        return nullptr;
    }
    return t;
}

RtMidiTransport::~RtMidiTransport() {
    // Runs while the members and this class's overrides still exist; from the base destructor a
    // virtual call would no longer reach them.
    end_checks();
    let_go();
}

void RtMidiTransport::on_message(double, std::vector<unsigned char>* msg, void* self) {
    auto* t = static_cast<RtMidiTransport*>(self);
    {
        std::lock_guard<std::mutex> lock(t->queue_mutex_);
        t->queue_.push(msg->data(), msg->size());
    }
    t->tell();
}

// One side (RtMidiIn or RtMidiOut) opened: a virtual port of our own name, or
// the listed port `name` found again; false when it is gone.
bool RtMidiTransport::open_side(RtMidi& side, std::string& name) {
    if (desc_.is_virtual()) {
        side.openVirtualPort(desc_.own_name);
        return true;
    }
    // May put another matching port's name into `name`, a field of desc_, so still_there() later
    // looks for the port really opened.
    int k = reopen_index(side, name, desc_.wanted);
    if (k < 0) return false;
    side.openPort(unsigned(k), desc_.own_name);
    return true;
}

bool RtMidiTransport::connect() {
    let_go();
    // Cleared only after the old objects are gone, since they report into the same flag.
    failed_ = false;
    const std::string& own = desc_.own_name;
    if (receives(desc_.dir)) {
        in_ = make_rtmidi_in(api_, own, &failed_);
        if (!in_) return false;
        in_->ignoreTypes(false, true, true); // SysEx passes; timing and active sensing do not
        // Set before the port opens, so the first message already reaches on_message().
        in_->setCallback(&RtMidiTransport::on_message, this);
        if (!open_side(*in_, desc_.in_name)) return false;
    }
    if (sends(desc_.dir)) {
        out_ = make_rtmidi_out(api_, own, &failed_);
        if (!out_) return false;
        if (!open_side(*out_, desc_.out_name)) return false;
    }
    // Errors while opening a port arrive through the callback that sets failed_, not through
    // open_side()'s result.
    return !failed_;
}

void RtMidiTransport::let_go() {
    in_.reset();
    out_.reset();
}

bool RtMidiTransport::still_there() {
    if (desc_.is_virtual()) return true;
    if (in_ && port_index(*in_, desc_.in_name) < 0) return false;
    if (out_ && port_index(*out_, desc_.out_name) < 0) return false;
    return true;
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

} // namespace tw
