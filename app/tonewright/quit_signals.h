// The signals that ask the program to end: SIGINT (Ctrl+C), SIGTERM, SIGHUP
// (the terminal it was started from closed) and SIGQUIT. Each ends it as F1
// does, with the exit sequence, from wherever the editor is waiting, on
// whichever thread the kernel delivered it to. SIGPIPE is ignored: a printer
// or MIDI device whose reader went away then refuses the write instead.
#pragma once

#include <csignal>
#include <thread>

namespace tw {

class Host;

class QuitSignals {
  public:
    explicit QuitSignals(Host& host); // installs the handlers
    ~QuitSignals();                   // puts the previous ones back
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

  private:
    void run(); // the thread that hands a caught signal to the host
    Host& host_;
    int pipe_[2] = {-1, -1}; // the handler's byte to the thread
    struct sigaction previous_[5] = {};
    std::thread thread_;
};

} // namespace tw
