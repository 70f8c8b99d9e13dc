// The signals that ask the program to end: SIGINT (Ctrl+C), SIGTERM, SIGHUP
// (the terminal it was started from closed) and SIGQUIT. Each ends it as F1
// does, with the exit sequence, from wherever the editor is waiting, on
// whichever thread the kernel delivered it to. SIGPIPE is ignored: a printer
// or MIDI device whose reader went away then refuses the write instead.
//
// Until the window is open the editor is not waiting where a quit is acted
// on: a start-up step that does not come back (a display or a device that
// does not answer) would keep the program for ever. A signal then gives the
// start-up a moment to finish; if it does not, the program ends at once with
// status 1 and a line saying so (nothing has been sent to the interface yet).
#pragma once

#include <csignal>
#include <functional>
#include <thread>

namespace tw {

class Host;

class QuitSignals {
  public:
    // Installs the handlers; `started` says whether the start-up is over.
    QuitSignals(Host& host, std::function<bool()> started);
    ~QuitSignals(); // puts the previous ones back
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

  private:
    void run(); // the thread that hands a caught signal to the host
    bool end_a_stuck_start_up(int sig);
    Host& host_;
    std::function<bool()> started_;
    int pipe_[2] = {-1, -1}; // the handler's byte to the thread
    struct sigaction previous_[5] = {};
    std::thread thread_;
};

} // namespace tw
