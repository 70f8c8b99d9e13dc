#include "host/midi/alsa_seq/alsa_seq_transport.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace tw {

namespace {

constexpr unsigned IN_CAPS = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
constexpr unsigned OUT_CAPS = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
// Ports of these kinds carry MIDI (as RtMidi lists them).
constexpr unsigned MIDI_TYPES =
    SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SYNTH | SND_SEQ_PORT_TYPE_APPLICATION;
// Bytes a decoded event other than System Exclusive takes at most.
constexpr std::size_t EVENT_BYTES = 16;

// The ports of the sequencer `seq` that carry MIDI in one direction, but not
// those of the system or of `own_client`.
std::vector<AlsaSeqPort> list_ports(_snd_seq* seq, bool input, int own_client) {
    std::vector<AlsaSeqPort> found;
    snd_seq_client_info_t* c = nullptr;
    snd_seq_port_info_t* p = nullptr;
    snd_seq_client_info_alloca(&c);
    snd_seq_port_info_alloca(&p);
    const unsigned want = input ? IN_CAPS : OUT_CAPS;
    snd_seq_client_info_set_client(c, -1);
    while (snd_seq_query_next_client(seq, c) >= 0) {
        int client = snd_seq_client_info_get_client(c);
        if (client == SND_SEQ_CLIENT_SYSTEM || client == own_client) continue;
        snd_seq_port_info_set_client(p, client);
        snd_seq_port_info_set_port(p, -1);
        while (snd_seq_query_next_port(seq, p) >= 0) {
            if ((snd_seq_port_info_get_type(p) & MIDI_TYPES) == 0) continue;
            if ((snd_seq_port_info_get_capability(p) & want) != want) continue;
            int port = snd_seq_port_info_get_port(p);
            found.push_back({std::string(snd_seq_client_info_get_name(c)) + ":" +
                                 snd_seq_port_info_get_name(p) + " " + std::to_string(client) +
                                 ":" + std::to_string(port),
                             client, port});
        }
    }
    return found;
}

} // namespace

bool alsa_seq_present() {
    return access(ALSA_SEQ_DEVICE, R_OK | W_OK) == 0;
}

std::vector<MidiPortInfo> alsa_seq_ports() {
    std::vector<MidiPortInfo> listed;
    // Without the device alsa-lib would say so on standard error.
    if (!alsa_seq_present()) return listed;
    _snd_seq* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) return listed;
    const int own = snd_seq_client_id(seq);
    for (bool input : {true, false})
        for (const AlsaSeqPort& p : list_ports(seq, input, own))
            listed.push_back({"ALSA", input, p.name});
    snd_seq_close(seq);
    return listed;
}

bool alsa_seq_address(const std::string& name, int& client, int& port) {
    std::size_t space = name.rfind(' ');
    std::string tail = name.substr(space == std::string::npos ? 0 : space + 1);
    std::size_t colon = tail.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == tail.size()) return false;
    for (std::size_t k = 0; k < tail.size(); ++k)
        if (k != colon && (tail[k] < '0' || tail[k] > '9')) return false;
    if (tail.size() > 12) return false;
    client = std::stoi(tail.substr(0, colon));
    port = std::stoi(tail.substr(colon + 1));
    return true;
}

std::unique_ptr<AlsaSeqTransport> AlsaSeqTransport::open(Host* host, PortDesc desc,
                                                         std::string& error) {
    std::unique_ptr<AlsaSeqTransport> t(new AlsaSeqTransport(host, std::move(desc)));
    if (!t->start(error)) return nullptr;
    bool up = false;
    {
        std::lock_guard<std::mutex> lock(t->seq_mutex_);
        up = t->begin();
    }
    if (!up) {
        error = "cannot open MIDI port '" + t->desc_.wanted + "' (ALSA) (see --list-ports)";
        return nullptr;
    }
    t->reader_ = std::thread([p = t.get()] { p->run(); });
    return t;
}

// Our client and its port, the sequencer's announcements of ports that come
// and go, and the coders between events and bytes.
bool AlsaSeqTransport::start(std::string& error) {
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = "cannot start reading the ALSA sequencer";
        return false;
    }
    int err = snd_seq_open(&seq_, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
    if (err < 0) {
        seq_ = nullptr;
        error = std::string("cannot open the ALSA sequencer: ") + snd_strerror(err) +
                " (see --list-ports)";
        return false;
    }
    snd_seq_set_client_name(seq_, desc_.own_name.c_str());
    client_ = snd_seq_client_id(seq_);
    // Writable always: the announcements come in through it.
    unsigned caps = SND_SEQ_PORT_CAP_WRITE |
                    (receives(desc_.dir) ? SND_SEQ_PORT_CAP_SUBS_WRITE : 0u) |
                    (sends(desc_.dir) ? IN_CAPS : 0u);
    port_ =
        snd_seq_create_simple_port(seq_, desc_.own_name.c_str(), caps,
                                   SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (port_ < 0 || snd_midi_event_new(EVENT_BYTES, &decoder_) < 0 ||
        snd_midi_event_new(EVENT_BYTES, &encoder_) < 0) {
        error = "cannot make a port of the ALSA sequencer (see --list-ports)";
        return false;
    }
    encoder_size_ = EVENT_BYTES;
    snd_midi_event_no_status(decoder_, 1); // every message with its status byte
    snd_seq_connect_from(seq_, port_, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
    return true;
}

AlsaSeqTransport::~AlsaSeqTransport() {
    end_checks();
    if (reader_.joinable()) {
        stop_ = true;
        char b = 1;
        while (::write(wake_[1], &b, 1) < 0 && errno == EINTR) {
        }
        reader_.join();
    }
    if (decoder_) snd_midi_event_free(decoder_);
    if (encoder_) snd_midi_event_free(encoder_);
    if (seq_) snd_seq_close(seq_);
    for (int p : wake_)
        if (p >= 0) ::close(p);
}

// The named ports, or those that match the user's name again (a client that
// came back may carry other numbers), connected to ours.
bool AlsaSeqTransport::connect() {
    if (desc_.is_virtual()) return true;
    auto find = [&](bool input, std::string& name, AlsaSeqPort& peer) {
        std::vector<AlsaSeqPort> list = list_ports(seq_, input, client_);
        std::vector<std::string> names;
        for (const AlsaSeqPort& p : list)
            names.push_back(p.name);
        int k = reopen_index(names, name, desc_.wanted);
        if (k < 0) return false;
        peer = list[std::size_t(k)];
        return true;
    };
    AlsaSeqPort in, out;
    if (receives(desc_.dir) && !find(true, desc_.in_name, in)) return false;
    if (sends(desc_.dir) && !find(false, desc_.out_name, out)) return false;
    if (receives(desc_.dir) && snd_seq_connect_from(seq_, port_, in.client, in.port) < 0)
        return false;
    if (sends(desc_.dir) && snd_seq_connect_to(seq_, port_, out.client, out.port) < 0) {
        if (receives(desc_.dir)) snd_seq_disconnect_from(seq_, port_, in.client, in.port);
        return false;
    }
    in_ = in;
    out_ = out;
    return true;
}

void AlsaSeqTransport::let_go() {
    if (desc_.is_virtual()) return;
    if (receives(desc_.dir) && in_.client >= 0)
        snd_seq_disconnect_from(seq_, port_, in_.client, in_.port);
    if (sends(desc_.dir) && out_.client >= 0)
        snd_seq_disconnect_to(seq_, port_, out_.client, out_.port);
    in_ = out_ = AlsaSeqPort{};
}

// Our subscriptions end with the peer's port: a port of the same name and
// numbers that came back is not connected to us.
bool AlsaSeqTransport::still_there() {
    if (desc_.is_virtual()) return true;
    auto subscribed = [&](int from_client, int from_port, int to_client, int to_port) {
        snd_seq_port_subscribe_t* s = nullptr;
        snd_seq_port_subscribe_alloca(&s);
        snd_seq_addr_t from{std::uint8_t(from_client), std::uint8_t(from_port)};
        snd_seq_addr_t to{std::uint8_t(to_client), std::uint8_t(to_port)};
        snd_seq_port_subscribe_set_sender(s, &from);
        snd_seq_port_subscribe_set_dest(s, &to);
        return snd_seq_get_port_subscription(seq_, s) == 0;
    };
    if (receives(desc_.dir) && !subscribed(in_.client, in_.port, client_, port_)) return false;
    if (sends(desc_.dir) && !subscribed(client_, port_, out_.client, out_.port)) return false;
    return true;
}

void AlsaSeqTransport::look() {
    std::lock_guard<std::mutex> lock(seq_mutex_);
    recheck_ = false;
    PortTransport::look();
}

// One event: its bytes into the queue; an announcement of a port or client
// that came or went makes the connection looked at again.
void AlsaSeqTransport::take(const snd_seq_event* ev) {
    if (ev->source.client == SND_SEQ_CLIENT_SYSTEM) {
        switch (ev->type) {
        case SND_SEQ_EVENT_PORT_START:
        case SND_SEQ_EVENT_PORT_EXIT:
        case SND_SEQ_EVENT_CLIENT_EXIT:
        case SND_SEQ_EVENT_PORT_UNSUBSCRIBED:
            recheck_ = true;
            break;
        default:
            break;
        }
        return;
    }
    if (!receives(desc_.dir)) return;
    // Timing clock and active sensing are dropped, as MIDI libraries do.
    if (ev->type == SND_SEQ_EVENT_CLOCK || ev->type == SND_SEQ_EVENT_SENSING) return;
    if (ev->type == SND_SEQ_EVENT_SYSEX) {
        // A piece of a System Exclusive message, as the sender's device
        // handed it over: the bytes as they are, however long the message.
        std::lock_guard<std::mutex> lock(queue_mutex_);
        queue_.push(static_cast<const std::uint8_t*>(ev->data.ext.ptr), ev->data.ext.len);
        return;
    }
    unsigned char bytes[EVENT_BYTES];
    long n = snd_midi_event_decode(decoder_, bytes, sizeof bytes, const_cast<snd_seq_event_t*>(ev));
    if (n <= 0) return; // not a MIDI message (a note with a duration, a queue event ...)
    std::lock_guard<std::mutex> lock(queue_mutex_);
    queue_.push(bytes, std::size_t(n));
}

void AlsaSeqTransport::drain() {
    for (;;) {
        snd_seq_event_t* ev = nullptr;
        int r = snd_seq_event_input(seq_, &ev);
        if (r == -ENOSPC) continue; // the kernel's queue overflowed: events were lost
        if (r < 0 || !ev) return;   // nothing more waiting (-EAGAIN), or an error
        take(ev);
    }
}

void AlsaSeqTransport::take_held() {
    std::lock_guard<std::mutex> lock(seq_mutex_);
    drain();
}

// Waits for events or the end; no fixed-interval polling.
void AlsaSeqTransport::run() {
    std::vector<pollfd> fds;
    {
        std::lock_guard<std::mutex> lock(seq_mutex_);
        int n = snd_seq_poll_descriptors_count(seq_, POLLIN);
        fds.resize(std::size_t(n) + 1);
        snd_seq_poll_descriptors(seq_, fds.data() + 1, unsigned(n), POLLIN);
    }
    fds[0] = {wake_[0], POLLIN, 0};
    for (;;) {
        if (stop_) return;
        int n = poll(fds.data(), nfds_t(fds.size()), -1);
        if (n < 0 && errno != EINTR) return;
        if (fds[0].revents) {
            char buf[64];
            while (::read(wake_[0], buf, sizeof buf) > 0) {
            }
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(seq_mutex_);
            drain();
        }
        tell();
    }
}

bool AlsaSeqTransport::receive(std::uint8_t& byte) {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    return queue_.pop(byte);
}

std::uint64_t AlsaSeqTransport::dropped() {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    return queue_.dropped();
}

// A whole message as one event: to the connected port, or, for a virtual
// port, to every program connected to it. A sequencer whose pool is full
// holds it up for a while; then it is dropped.
void AlsaSeqTransport::send(const std::uint8_t* msg, std::size_t n) {
    if (!connected_ || !sends(desc_.dir) || n == 0) return;
    std::lock_guard<std::mutex> lock(seq_mutex_);
    if (n > encoder_size_) {
        if (snd_midi_event_resize_buffer(encoder_, n) < 0) return;
        encoder_size_ = n;
    }
    snd_midi_event_reset_encode(encoder_);
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    long used = snd_midi_event_encode(encoder_, msg, long(n), &ev);
    if (used <= 0 || ev.type == SND_SEQ_EVENT_NONE) return;
    snd_seq_ev_set_source(&ev, port_);
    snd_seq_ev_set_subs(&ev);
    snd_seq_ev_set_direct(&ev);
    wait_to_send([&] { return snd_seq_event_output_direct(seq_, &ev) != -EAGAIN; });
}

} // namespace tw
