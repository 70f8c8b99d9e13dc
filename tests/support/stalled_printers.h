// Printers that stop answering, for the printer tests: a FIFO whose reader
// never reads, a pseudo-terminal whose other end is never read (each filled
// up first, so that the next write finds no room), and a TCP listener on
// loopback that accepts every connection and never answers, as a CUPS server
// gone silent.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace tw::test {

class StalledFifo {
  public:
    explicit StalledFifo(const std::string& path); // the FIFO is made there
    ~StalledFifo();
    StalledFifo(const StalledFifo&) = delete;
    StalledFifo& operator=(const StalledFifo&) = delete;
    bool ok() const { return reader_ >= 0; }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    int reader_ = -1; // open, never read
};

// Kept full: a printer program that cancels its job flushes the line's
// queue, and the test's bytes are put back at once.
class StalledPty {
  public:
    StalledPty();
    ~StalledPty();
    StalledPty(const StalledPty&) = delete;
    StalledPty& operator=(const StalledPty&) = delete;
    bool ok() const { return master_ >= 0; }
    const std::string& path() const { return path_; } // the terminal end, as a printer device

  private:
    std::string path_;
    int master_ = -1; // open, never read
    int slave_ = -1;  // the end that fills it
    std::atomic<bool> stop_{false};
    std::thread filler_;
};

class SilentServer {
  public:
    SilentServer(); // listens on 127.0.0.1, a port of the kernel's choosing
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    bool ok() const { return port_ > 0; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); } // as CUPS_SERVER

  private:
    void run();
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    int port_ = 0;
    std::vector<int> accepted_;
    std::thread thread_;
};

} // namespace tw::test
