// A host without a window on the real clock: waits really sleep, and wake()
// from any thread (a MIDI transport's) ends them. For tests and benchmarks
// that run the editor's MIDI path against real ports.
#pragma once

#include "pc/host.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace tw {

struct WindowlessTimeout : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class WindowlessHost : public Host {
  public:
    std::int64_t now_us() override;
    void wake() override;
    void tone(unsigned) override {}
    void sleep_ms(unsigned ms) override;
    bool start_graphics() override { return true; }
    void stop_graphics() override {}

    // A wait that would end after this time throws WindowlessTimeout (so a
    // test whose bytes never come fails instead of hanging); < 0: never.
    std::int64_t give_up_at_us = -1;
    long blocks = 0; // waits that slept

  protected:
    void block(std::int64_t deadline_us) override;
    void pump() override {}

  private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::mutex mutex_;
    std::condition_variable cv_;
    bool woken_ = false;
};

} // namespace tw
