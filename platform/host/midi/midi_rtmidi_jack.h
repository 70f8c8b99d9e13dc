// What RtMidi does not tell about a JACK server: whether one is running, and
// that the one in use has gone. A small client of our own watches it.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

namespace tw {

// Keeps libjack's messages off standard error (a missing server is not an
// error here: another MIDI system or the simulated synthesizer is used).
void jack_quiet();

// How long a JACK server that listens is asked for a client before it counts
// as not giving one. A server on a loaded machine answers late, or refuses a
// client it has no time for, and gives it when asked again a moment later.
constexpr std::chrono::milliseconds JACK_PATIENCE{8000};

// True when a JACK server listens for clients: its request socket takes a
// connection. A server that is not there, or one that ended and left its
// socket behind, refuses at once, so asking again is only worth it while
// this holds.
bool jack_server_listening();

// Runs `attempt` until it succeeds; while it fails and a server listens, again
// a moment later (20 ms, growing to 250 ms), for at most JACK_PATIENCE.
bool ask_jack_patiently(const std::function<bool()>& attempt);

// True when a JACK server answers (opens and closes a client; never starts
// one), asked patiently.
bool jack_server_running();

class JackWatch {
  public:
    // `on_shutdown` runs on a thread of libjack when the server goes away.
    explicit JackWatch(std::function<void()> on_shutdown) : on_shutdown_(std::move(on_shutdown)) {}
    ~JackWatch();
    JackWatch(const JackWatch&) = delete;
    JackWatch& operator=(const JackWatch&) = delete;

    // Connects to the server; false when none answers.
    bool open();
    void close();
    // False once the server has shut down (or before open() succeeded).
    bool alive() const { return alive_; }
    // True while the port `peer` exists and is connected to a port whose
    // name begins with `ours` (a program that ended and came back under the
    // same port name is no longer connected to us).
    bool connected_to(const std::string& peer, const std::string& ours) const;
    // Returns once the server has begun two more cycles (at most `limit`
    // later). A connection takes effect at the start of the server's next
    // cycle: what a port writes, or is written, in the cycle that runs while
    // it is being made is lost. After this wait, a connection made before it
    // carries every byte.
    void wait_for_connections(std::chrono::milliseconds limit);

  private:
    static void on_shutdown(void* arg);
    void* client_ = nullptr; // jack_client_t
    std::atomic<bool> alive_{false};
    std::function<void()> on_shutdown_;
};

} // namespace tw
