// The host for tests: the real framebuffer, a scripted keyboard, a settable
// clock that jumps to the next deadline instead of sleeping, recorded tones.
// A wait that nothing scripted can ever end fails at once (HeadlessStall).
#pragma once

#include "pc/host.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace tw {

// The headless clock counts microseconds: one millisecond of it.
constexpr std::int64_t MS = 1000;

struct HeadlessStall : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class HeadlessHost : public Host {
  public:
    std::int64_t now_us() override { return now_; }
    void wake() override { woken_ = true; }
    void tone(unsigned hz) override;
    void sleep_ms(unsigned ms) override { now_ += std::int64_t(ms) * 1000; }
    bool start_graphics() override; // refused when fail_graphics
    std::string graphics_problem() const override {
        return fail_graphics ? "no display (headless test)" : "";
    }
    void stop_graphics() override { graphics_stopped = true; }
    void title_note(const std::string& note) override { title_notes.push_back(note); }

    // Run `action` when the clock reaches `at_us` (a key typed later, bytes arriving ...).
    void at(std::int64_t at_us, std::function<void()> action);
    void after(std::int64_t delay_us, std::function<void()> action) {
        at(now_ + delay_us, std::move(action));
    }
    void set_now(std::int64_t us) { now_ = us; }
    void reset(); // clock to 0, nothing scheduled, records cleared

    // Records for tests.
    std::vector<unsigned> tones; // every tone() call, 0 for silence
    int beeps() const;           // tones of 100 Hz started
    int blocks = 0;              // how often a wait slept
    bool fail_graphics = false;  // make start_graphics fail
    bool graphics_stopped = false;
    std::vector<std::string> title_notes;   // every title_note(), in order
    std::int64_t max_block_us = 60'000'000; // a wait longer than this with nothing due is a stall

  protected:
    void block(std::int64_t deadline_us) override;
    void pump() override { run_due(); }

  private:
    void run_due();
    std::int64_t now_ = 0;
    std::atomic<bool> woken_{false};
    std::multimap<std::int64_t, std::function<void()>> script_;
};

HeadlessHost& headless_host(); // the one headless host

} // namespace tw
