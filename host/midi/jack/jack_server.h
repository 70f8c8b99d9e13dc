// What RtMidi does not tell about a JACK server: whether one is running, and
// how long to ask a loaded one for a client.
#pragma once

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

} // namespace tw
