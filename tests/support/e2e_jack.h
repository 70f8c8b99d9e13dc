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
