// The host of the commands (capture, restore, send ...): no window, the real
// clock, waits that a MIDI transport, a key on standard input, Ctrl+C or
// SIGTERM end. On a terminal, keys can be taken one at a time, unechoed.
#pragma once

#include "host/monotonic.h"
#include "pc/host.h"

#include <cstdint>
#include <string>

namespace tw {

class ConsoleHost : public Host {
  public:
    ConsoleHost();
    ~ConsoleHost() override; // puts the terminal back, removes the signal handlers
    ConsoleHost(const ConsoleHost&) = delete;
    ConsoleHost& operator=(const ConsoleHost&) = delete;

    std::int64_t now_us() override;
    void wake() override; // thread- and async-signal-safe
    void tone(unsigned) override {}
    void sleep_ms(unsigned ms) override;
    bool start_graphics() override { return true; }
    void stop_graphics() override {}

    // Standard input is read during waits from now on; on a terminal each key
    // arrives alone and is not echoed. A job in the background of its
    // terminal reads nothing.
    void watch_input(bool keys);
    // What arrived on standard input since the last call.
    std::string take_input();
    bool input_ended() const { return input_ended_; }
    // Ctrl+C or SIGTERM came: waits throw ProgramQuit.
    void catch_signals();

  protected:
    void block(std::int64_t deadline_us) override;
    void pump() override { block(0); }

  private:
    void read_input();
    std::int64_t start_ns_ = monotonic_ns();
    int wake_[2] = {-1, -1};
    bool watching_ = false;
    bool input_ended_ = false;
    bool terminal_saved_ = false;
    std::string input_;
};

} // namespace tw
