// A JACK server of the test's own (dummy backend, no sound card), so that a
// test can stop and restart it without disturbing other tests.
#pragma once

#include "tests/support/e2e_process.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tw::test {

// Why JACK tests cannot run here ("" when they can).
std::string jack_unavailable();
// Why the voice's JACK tests, which list the ports and record one, cannot
// run here: as above, or jack_lsp or jack_rec missing.
std::string jack_recording_unavailable();

// What jack_lsp -c prints on the server of `env`: each port, and below it
// (indented) what it is connected to; "" when it fails.
std::string jack_connections(const std::vector<std::pair<std::string, std::string>>& env);
// Whether such a listing shows the voice's left port connected, and
// connected to the server's playback.
bool voice_connected(const std::string& connections);
bool voice_on_playback(const std::string& connections);
// Whether it shows `port` connected to `peer` (full port names).
bool ports_connected(const std::string& connections, const std::string& port,
                     const std::string& peer);
// Whether it lists a port of the client `client` (one still in the server's graph).
bool client_listed(const std::string& connections, const std::string& client);
// A second of the voice's left port recorded by jack_rec into `wav`.
Ran record_voice_left(const std::string& wav,
                      const std::vector<std::pair<std::string, std::string>>& env);

class PrivateJack {
  public:
    PrivateJack();
    ~PrivateJack(); // stops the server and removes what its clients left in /dev/shm
    PrivateJack(const PrivateJack&) = delete;
    PrivateJack& operator=(const PrivateJack&) = delete;

    // Starts the server (again, after stop) and waits until clients can connect.
    // JACK allows only a few servers at a time on a machine: while others
    // hold every place, it tries again for a while.
    bool start(std::string& error);
    void stop();
    // What a client needs in its environment to use this server.
    std::vector<std::pair<std::string, std::string>> env() const;

  private:
    bool start_once(std::string& error);
    std::string name_;
    TempDir dir_{"tw-jack"};
    std::unique_ptr<Child> server_;
};

} // namespace tw::test
