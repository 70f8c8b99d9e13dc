/*
 * Tests for a usable JACK server in two ways: a bare connection to its request socket, and the
 * opening of a real client. The retry loop joins them, repeating a failed attempt only while the
 * socket still accepts, so an absent server costs one attempt and no sleep. Libjack is silenced
 * before the probe opens its client.
 */
#include "host/midi/jack/jack_server.h"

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
        // Gives up before a sleep that would end past the deadline; an attempt already running is
        // not cut short.
        if (std::chrono::steady_clock::now() + pause > until || !jack_server_listening())
            return false;
        std::this_thread::sleep_for(pause);
        // Pauses run 20, 40, 80, 160, then 250 ms, as 320 is capped.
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
    // With neither variable set, user 1000 gets /dev/shm/jack_default_1000_0.
    const std::string path = std::string("/dev/shm/jack_") +
                             (server && *server ? server : "default") + "_" + std::to_string(uid) +
                             "_0";
    sockaddr_un addr{};
    // The terminating zero must fit too; a longer path counts as no server instead of being cut
    // short.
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

#else // built without the JACK development files: RtMidi's JACK support is not used

void jack_quiet() {}
// Always false here, so ask_jack_patiently makes a single attempt and returns.
bool jack_server_listening() {
    return false;
}
bool jack_server_running() {
    return false;
}
#endif

} // namespace tw
