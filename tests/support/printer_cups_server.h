// A private CUPS scheduler for one test: its own directories and a unix
// socket in a temporary directory, no network, no browsing, and a queue whose
// capture backend appends each job's bytes to a file.
#pragma once

#include "tests/support/temp_dir.h"

#include <string>
#include <sys/types.h>

namespace tw::test {

class CupsServer {
  public:
    CupsServer() = default;
    ~CupsServer() { stop(); }
    CupsServer(const CupsServer&) = delete;
    CupsServer& operator=(const CupsServer&) = delete;

    // Starts cupsd and creates the raw queue `queue` on the capture backend.
    // False with the reason when this machine cannot run it (no cupsd, not root).
    bool start(const std::string& queue, std::string& why);
    void stop();

    // Runs a CUPS administration command against this server, as in
    // admin("cupsdisable", "tw-test"); true when it succeeded.
    bool admin(const std::string& tool, const std::string& args);

    const std::string& socket() const { return socket_; }
    const std::string& capture() const { return capture_; } // the file the jobs land in
    std::string log() const; // cupsd's error log and the tools' output

    // Waits (in real time, for the scheduler and its backend) until the
    // capture file holds at least `size` bytes; returns what it holds.
    std::string captured(std::size_t size, int timeout_ms = 30000) const;

  private:
    bool write_config(std::string& why);
    bool wait_for_socket(std::string& why);

    TempDir dir_{"tw-printer"};
    std::string socket_, capture_;
    pid_t pid_ = -1;
};

} // namespace tw::test
