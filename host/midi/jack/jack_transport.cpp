#include "host/midi/jack/jack_transport.h"

#include "host/midi/jack/jack_server.h"
#include "pc/midi_wire.h"

#ifdef TW_HAVE_JACK
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace tw {

#ifdef TW_HAVE_JACK

namespace {

constexpr const char* IN_PORT = "in";
constexpr const char* OUT_PORT = "out";
constexpr unsigned CYCLES_TO_CONNECT = 2;

// A message in the output ring: its length, then its bytes.
using Length = std::uint32_t;

void post(int fd) {
    const std::uint64_t one = 1;
    while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

} // namespace

// Shared by our threads and the server's real-time thread. The rings are
// single-reader, single-writer: the real-time thread writes the input ring
// and reads the output ring.
struct JackTransport::Rt {
    jack_client_t* client = nullptr;
    jack_port_t* in = nullptr;
    jack_port_t* out = nullptr;
    jack_ringbuffer_t* in_ring = nullptr;
    jack_ringbuffer_t* out_ring = nullptr;
    std::atomic<bool> alive{false};        // the server has not shut our client down
    std::atomic<std::uint32_t> cycles{0};  // process calls so far
    std::atomic<bool> flush_out{false};    // drop what waits to be sent (the peer went away)
    std::atomic<std::uint64_t> dropped{0}; // received bytes the input ring had no room for
    bool skipping = false; // real-time thread only: an event was dropped; so are its data bytes
    int event_fd = -1;

    ~Rt() {
        if (in_ring) jack_ringbuffer_free(in_ring);
        if (out_ring) jack_ringbuffer_free(out_ring);
    }

    void take_input(jack_nframes_t frames) {
        void* buf = jack_port_get_buffer(in, frames);
        const std::uint32_t count = jack_midi_get_event_count(buf);
        bool came = false;
        for (std::uint32_t k = 0; k < count; ++k) {
            jack_midi_event_t ev;
            if (jack_midi_event_get(&ev, buf, k) != 0 || ev.size == 0) continue;
            const std::uint8_t first = ev.buffer[0];
            if (is_clock_or_sensing(first)) continue;
            // An event that begins with a data byte continues the one before
            // (a long System Exclusive message in pieces): without that one
            // it would be read as data of another message.
            if (is_status(first))
                skipping = false;
            else if (skipping) {
                dropped += ev.size;
                continue;
            }
            if (jack_ringbuffer_write_space(in_ring) < ev.size) {
                dropped += ev.size;
                skipping = true;
                continue;
            }
            jack_ringbuffer_write(in_ring, reinterpret_cast<const char*>(ev.buffer), ev.size);
            came = true;
        }
        if (came) post(event_fd);
    }

    // Every whole message that waits, as one event each, at the cycle's
    // start, as far as the port's buffer takes them; the rest in the next.
    void give_output(jack_nframes_t frames) {
        void* buf = jack_port_get_buffer(out, frames);
        jack_midi_clear_buffer(buf);
        if (flush_out.exchange(false))
            jack_ringbuffer_read_advance(out_ring, jack_ringbuffer_read_space(out_ring));
        bool first = true;
        for (;;) {
            Length n = 0;
            const std::size_t ready = jack_ringbuffer_read_space(out_ring);
            if (ready < sizeof n) return;
            jack_ringbuffer_peek(out_ring, reinterpret_cast<char*>(&n), sizeof n);
            if (ready < sizeof n + n) return; // cannot be: messages are put whole
            jack_midi_data_t* d = jack_midi_event_reserve(buf, 0, n);
            if (!d && !first) return; // the buffer is full: next cycle
            jack_ringbuffer_read_advance(out_ring, sizeof n);
            if (d)
                jack_ringbuffer_read(out_ring, reinterpret_cast<char*>(d), n);
            else // longer than any buffer of the port: it can never go
                jack_ringbuffer_read_advance(out_ring, n);
            first = false;
        }
    }

    static int process(jack_nframes_t frames, void* arg) {
        auto* rt = static_cast<Rt*>(arg);
        rt->cycles.fetch_add(1, std::memory_order_release);
        if (rt->in) rt->take_input(frames);
        if (rt->out) rt->give_output(frames);
        return 0;
    }

    // On a thread of libjack when the server goes away (or drops us).
    static void shut_down(void* arg) {
        auto* rt = static_cast<Rt*>(arg);
        rt->alive = false;
        post(rt->event_fd);
    }
};

JackTransport::JackTransport(Host* host, PortDesc desc)
    : PortTransport(host, std::move(desc), "JACK"), rt_(std::make_unique<Rt>()) {}

std::unique_ptr<JackTransport> JackTransport::open(Host* host, PortDesc desc, std::string& error) {
    std::unique_ptr<JackTransport> t(new JackTransport(host, std::move(desc)));
    const bool virtual_pair = t->desc_.is_virtual();
    const std::string& wanted = t->desc_.wanted;
    Rt& rt = *t->rt_;
    rt.in_ring = jack_ringbuffer_create(JACK_RING_BYTES);
    rt.out_ring = jack_ringbuffer_create(JACK_RING_BYTES);
    t->event_fd_ = eventfd(0, EFD_CLOEXEC);
    if (!rt.in_ring || !rt.out_ring || t->event_fd_ < 0) {
        error = "cannot start reading JACK MIDI";
        return nullptr;
    }
    // The real-time thread must not wait for the pages of its rings.
    jack_ringbuffer_mlock(rt.in_ring);
    jack_ringbuffer_mlock(rt.out_ring);
    rt.event_fd = t->event_fd_;
    t->teller_ = std::thread([p = t.get()] { p->run(); });
    // The first opening is patient with a loaded server; later checks ask
    // once a second anyway.
    if (!ask_jack_patiently([&] { return t->open_client(); })) {
        error = "cannot open MIDI port '" + (virtual_pair ? std::string("virtual") : wanted) +
                "' (JACK): the JACK server gives no client (see --list-ports)";
        return nullptr;
    }
    if (!t->begin()) {
        error = "cannot open MIDI port '" + wanted + "' (JACK) (see --list-ports)";
        return nullptr;
    }
    return t;
}

JackTransport::~JackTransport() {
    end_checks();
    close_client();
    if (teller_.joinable()) {
        stop_ = true;
        post(event_fd_);
        teller_.join();
    }
    if (event_fd_ >= 0) ::close(event_fd_);
}

bool JackTransport::open_client() {
    close_client();
    jack_quiet();
    jack_status_t status{};
    jack_client_t* c = jack_client_open(desc_.own_name.c_str(), JackNoStartServer, &status);
    if (!c) return false;
    Rt& rt = *rt_;
    rt.client = c;
    if (receives(desc_.dir))
        rt.in = jack_port_register(c, IN_PORT, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (sends(desc_.dir))
        rt.out = jack_port_register(c, OUT_PORT, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    rt.alive = true;
    if ((receives(desc_.dir) && !rt.in) || (sends(desc_.dir) && !rt.out) ||
        jack_set_process_callback(c, &Rt::process, &rt) != 0) {
        close_client();
        return false;
    }
    jack_on_shutdown(c, &Rt::shut_down, &rt);
    if (jack_activate(c) != 0) {
        close_client();
        return false;
    }
    return true;
}

void JackTransport::close_client() {
    Rt& rt = *rt_;
    if (rt.client) jack_client_close(rt.client); // the process callback has run its last
    rt.client = nullptr;
    rt.in = rt.out = nullptr;
    rt.alive = false;
}

namespace {

// The MIDI ports of the server with `flags` (JackPortIsOutput: those we
// receive from), but not our own client's.
std::vector<std::string> midi_ports(jack_client_t* c, unsigned long flags) {
    std::vector<std::string> names;
    const std::string own = std::string(jack_get_client_name(c)) + ":";
    const char** ports = jack_get_ports(c, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
    for (const char** p = ports; p && *p; ++p)
        if (std::strncmp(*p, own.c_str(), own.size()) != 0) names.emplace_back(*p);
    jack_free(ports);
    return names;
}

} // namespace

std::vector<MidiPortInfo> jack_ports() {
    std::vector<MidiPortInfo> listed;
    if (!jack_server_running()) return listed;
    jack_client_t* c = nullptr;
    ask_jack_patiently([&] {
        jack_quiet();
        jack_status_t status{};
        c = jack_client_open("TONEWRIGHT list", JackNoStartServer, &status);
        return c != nullptr;
    });
    if (!c) return listed;
    for (bool input : {true, false})
        for (const std::string& name : midi_ports(c, input ? JackPortIsOutput : JackPortIsInput))
            listed.push_back({"JACK", input, name});
    jack_client_close(c);
    return listed;
}

bool JackTransport::linked() const {
    const Rt& rt = *rt_;
    if (!rt.client || !rt.alive) return false;
    if (desc_.is_virtual()) return true;
    if (rt.in && !jack_port_connected_to(rt.in, desc_.in_name.c_str())) return false;
    if (rt.out && !jack_port_connected_to(rt.out, desc_.out_name.c_str())) return false;
    return true;
}

bool JackTransport::link() {
    Rt& rt = *rt_;
    if (!rt.client || !rt.alive) return false;
    bool made = false;
    if (rt.in && !jack_port_connected_to(rt.in, desc_.in_name.c_str())) {
        if (reopen_index(midi_ports(rt.client, JackPortIsOutput), desc_.in_name, desc_.wanted) < 0)
            return false;
        int r = jack_connect(rt.client, desc_.in_name.c_str(), jack_port_name(rt.in));
        if (r != 0 && r != EEXIST) return false;
        made = true;
    }
    if (rt.out && !jack_port_connected_to(rt.out, desc_.out_name.c_str())) {
        if (reopen_index(midi_ports(rt.client, JackPortIsInput), desc_.out_name, desc_.wanted) < 0)
            return false;
        int r = jack_connect(rt.client, jack_port_name(rt.out), desc_.out_name.c_str());
        if (r != 0 && r != EEXIST) return false;
        made = true;
    }
    // A connection takes effect at the start of the server's next cycle:
    // a patch sent, or a dump the synthesizer sends, at once after it would
    // be lost in the cycle that runs while it is being made.
    if (made) wait_cycles(CYCLES_TO_CONNECT, std::chrono::seconds(2));
    return linked();
}

void JackTransport::wait_cycles(unsigned n, std::chrono::milliseconds limit) {
    const std::uint32_t from = rt_->cycles.load(std::memory_order_acquire);
    const auto until = std::chrono::steady_clock::now() + limit;
    while (rt_->alive && rt_->cycles.load(std::memory_order_acquire) - from < n &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

bool JackTransport::connect() {
    const Rt& rt = *rt_;
    if (!rt.client || !rt.alive) open_client();
    return linked() || link();
}

bool JackTransport::still_there() {
    return linked();
}

// What waited for a peer that went away is not for the one that comes.
void JackTransport::let_go() {
    rt_->flush_out = true;
}

bool JackTransport::check_due() const {
    return connected_ && !rt_->alive;
}

std::uint64_t JackTransport::dropped() const {
    return rt_->dropped + tapped_dropped_;
}

void JackTransport::take_ring() {
    // What an earlier receive() took out of the ring and did not hand out yet comes first.
    if (taken_at_ < taken_end_) {
        tapped_queue_.push(taken_ + taken_at_, taken_end_ - taken_at_);
        taken_at_ = taken_end_ = 0;
    }
    for (;;) {
        const std::size_t n =
            jack_ringbuffer_read(rt_->in_ring, reinterpret_cast<char*>(taken_), sizeof taken_);
        if (n == 0) break;
        tapped_queue_.push(taken_, n);
    }
    tapped_dropped_ = tapped_queue_.dropped();
}

bool JackTransport::tap_arrivals(ArrivalTap tap) {
    std::lock_guard<std::mutex> lock(receive_mutex_);
    tapped_ = bool(tap);
    tapped_queue_.set_tap(std::move(tap));
    if (tapped_) take_ring();
    return true;
}

bool JackTransport::receive(std::uint8_t& byte) {
    std::lock_guard<std::mutex> lock(receive_mutex_);
    if (tapped_) take_ring();
    if (tapped_queue_.pop(byte)) return true;
    if (tapped_) return false;
    if (taken_at_ == taken_end_) {
        taken_at_ = 0;
        taken_end_ =
            jack_ringbuffer_read(rt_->in_ring, reinterpret_cast<char*>(taken_), sizeof taken_);
        if (taken_end_ == 0) return false;
    }
    byte = taken_[taken_at_++];
    return true;
}

// A whole message goes into the ring at once (its length and bytes, then one
// advance), so that the real-time thread sees it whole or not at all. A ring
// kept full (a server held up) holds the sender up for a while; then the
// message is dropped.
void JackTransport::send(const std::uint8_t* msg, std::size_t n) {
    if (!connected_ || !sends(desc_.dir) || n == 0 || n > JACK_RING_BYTES / 2) return;
    std::lock_guard<std::mutex> lock(send_mutex_);
    jack_ringbuffer_t* ring = rt_->out_ring;
    const Length len = Length(n);
    const std::size_t whole = sizeof len + n;
    if (!wait_to_send([&] { return !rt_->alive || jack_ringbuffer_write_space(ring) >= whole; }) ||
        !rt_->alive)
        return;
    jack_ringbuffer_data_t vec[2];
    jack_ringbuffer_get_write_vector(ring, vec);
    std::size_t at = 0;
    auto put = [&](const void* from, std::size_t count) {
        const auto* b = static_cast<const char*>(from);
        for (std::size_t k = 0; k < count; ++k, ++at) {
            if (at < vec[0].len)
                vec[0].buf[at] = b[k];
            else
                vec[1].buf[at - vec[0].len] = b[k];
        }
    };
    put(&len, sizeof len);
    put(msg, n);
    jack_ringbuffer_write_advance(ring, whole);
}

void JackTransport::run() {
    for (;;) {
        std::uint64_t count = 0;
        ssize_t r = ::read(event_fd_, &count, sizeof count);
        if (stop_) return;
        if (r < 0 && errno != EINTR) return;
        if (r != sizeof count) continue;
        {
            std::lock_guard<std::mutex> lock(receive_mutex_);
            if (tapped_) take_ring();
        }
        tell();
    }
}

#else // built without the JACK development files

struct JackTransport::Rt {};
JackTransport::JackTransport(Host* host, PortDesc desc)
    : PortTransport(host, std::move(desc), "JACK") {}
std::unique_ptr<JackTransport> JackTransport::open(Host*, PortDesc, std::string& error) {
    error = "this build has no JACK support";
    return nullptr;
}
JackTransport::~JackTransport() = default;
std::vector<MidiPortInfo> jack_ports() {
    return {};
}
bool JackTransport::receive(std::uint8_t&) {
    return false;
}
bool JackTransport::tap_arrivals(ArrivalTap) {
    return false;
}
void JackTransport::send(const std::uint8_t*, std::size_t) {}
bool JackTransport::connect() {
    return false;
}
bool JackTransport::still_there() {
    return false;
}
void JackTransport::let_go() {}
bool JackTransport::check_due() const {
    return false;
}
std::uint64_t JackTransport::dropped() const {
    return 0;
}

#endif

} // namespace tw
