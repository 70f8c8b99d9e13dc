#include "platform/host/midi/midi_rtmidi_jack.h"

#ifdef TW_HAVE_JACK
#include <jack/jack.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace tw {

bool ask_jack_patiently(const std::function<bool()>& attempt) {
    const auto until = std::chrono::steady_clock::now() + JACK_PATIENCE;
    std::chrono::milliseconds pause{20};
    for (;;) {
        if (attempt()) return true;
        // The pause ahead counts against the deadline, so no sleep begins that would end past it;
        // an attempt already running is not cut short.
        if (std::chrono::steady_clock::now() + pause > until || !jack_server_listening())
            return false;
        std::this_thread::sleep_for(pause);
        // The pauses run 20, 40, 80, 160, then 250 ms each time.
        pause = std::min(pause * 2, std::chrono::milliseconds(250));
    }
}

#ifdef TW_HAVE_JACK

namespace {
void silent(const char*) {}

jack_client_t* open_client(const char* name) {
    jack_quiet();
    jack_status_t status{};
    return jack_client_open(name, jack_options_t(JackNoStartServer), &status);
}
} // namespace

void jack_quiet() {
    static bool done = false;
    if (done) return;
    done = true;
    jack_set_error_function(silent);
    jack_set_info_function(silent);
}

// jackd keeps its request socket in /dev/shm, named by the server
// (JACK_DEFAULT_SERVER, else "default") and the user it serves (0 for a
// server started with JACK_PROMISCUOUS_SERVER).
bool jack_server_listening() {
    const char* server = std::getenv("JACK_DEFAULT_SERVER");
    const unsigned uid = std::getenv("JACK_PROMISCUOUS_SERVER") ? 0u : unsigned(geteuid());
    const std::string path = std::string("/dev/shm/jack_") + (server && *server ? server : "default") +
                             "_" + std::to_string(uid) + "_0";
    sockaddr_un addr{};
    if (path.size() >= sizeof addr.sun_path) return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool listens = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return listens;
}

bool jack_server_running() {
    return ask_jack_patiently([] {
        jack_client_t* c = open_client("TONEWRIGHT probe");
        if (!c) return false;
        jack_client_close(c);
        return true;
    });
}

JackWatch::~JackWatch() {
    close();
}

bool JackWatch::open() {
    close();
    jack_client_t* c = open_client("TONEWRIGHT watch");
    if (!c) return false;
    jack_on_shutdown(c, &JackWatch::on_shutdown, this);
    if (jack_activate(c) != 0) {
        jack_client_close(c);
        return false;
    }
    client_ = c;
    alive_ = true;
    return true;
}

void JackWatch::close() {
    if (client_) jack_client_close(static_cast<jack_client_t*>(client_));
    client_ = nullptr;
    alive_ = false;
}

bool JackWatch::connected_to(const std::string& peer, const std::string& ours) const {
    if (!client_ || !alive_) return false;
    auto* c = static_cast<jack_client_t*>(client_);
    jack_port_t* p = jack_port_by_name(c, peer.c_str());
    if (!p) return false;
    const char** links = jack_port_get_all_connections(c, p);
    bool found = false;
    for (const char** l = links; l && *l; ++l)
        if (std::string(*l).rfind(ours, 0) == 0) found = true;
    jack_free(links);
    return found;
}

// The watch has no process callback of its own: a client with one is woken
// at every cycle of the server (some 47 times a second), also while the
// editor is idle. The server's frame count at the start of its current cycle
// is read from the memory it shares with its clients instead.
void JackWatch::wait_for_connections(std::chrono::milliseconds limit) {
    if (!client_ || !alive_) return;
    auto* c = static_cast<jack_client_t*>(client_);
    const jack_nframes_t period = jack_get_buffer_size(c);
    const jack_nframes_t from = jack_last_frame_time(c);
    const auto until = std::chrono::steady_clock::now() + limit;
    while (alive_ && jack_nframes_t(jack_last_frame_time(c) - from) < 2 * period &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Runs on a thread of libjack when the server goes away.
void JackWatch::on_shutdown(void* arg) {
    auto* w = static_cast<JackWatch*>(arg);
    w->alive_ = false;
    if (w->on_shutdown_) w->on_shutdown_();
}

#else // built without the JACK development files: RtMidi's JACK support is not used

void jack_quiet() {}
bool jack_server_listening() {
    return false;
}
bool jack_server_running() {
    return false;
}
JackWatch::~JackWatch() = default;
bool JackWatch::open() {
    return false;
}
void JackWatch::wait_for_connections(std::chrono::milliseconds) {}
void JackWatch::close() {}
void JackWatch::on_shutdown(void*) {}

#endif

} // namespace tw
