/*
 * Runs a test's scheduled actions on a simulated clock. Actions are filed by absolute time, and a
 * wait jumps the clock to the earlier of its deadline and the next action, then runs whatever is
 * due. One shared instance serves the whole program, so a test starts by resetting it.
 */
#include "tests/support/headless_host.h"

#include <cstdio>

namespace tw {

HeadlessHost& headless_host() {
    static HeadlessHost h;
    return h;
}

void HeadlessHost::tone(unsigned hz) {
    tones.push_back(hz);
}

int HeadlessHost::beeps() const {
    int n = 0;
    for (unsigned t : tones)
        n += (t == 100);
    return n;
}

bool HeadlessHost::start_graphics() {
    return !fail_graphics;
}

void HeadlessHost::at(std::int64_t at_us, std::function<void()> action) {
    script_.emplace(at_us, std::move(action));
}

void HeadlessHost::reset() {
    clear_quit();
    now_ = 0;
    woken_ = false;
    script_.clear();
    tones.clear();
    blocks = 0;
    fail_graphics = false;
    graphics_stopped = false;
    title_notes.clear();
    max_block_us = 60'000'000;
}

void HeadlessHost::run_due() {
    while (!script_.empty() && script_.begin()->first <= now_) {
        // Taken out before the call, so the action may schedule more or clear the script.
        auto action = std::move(script_.begin()->second);
        script_.erase(script_.begin());
        action();
    }
}

void HeadlessHost::block(std::int64_t deadline_us) {
    ++blocks;
    if (woken_) {
        woken_ = false;
        run_due();
        return;
    }
    // A negative deadline means none: with -1 and an action at 5000, the clock goes to 5000.
    std::int64_t next = deadline_us;
    if (!script_.empty() && (next < 0 || script_.begin()->first < next))
        next = script_.begin()->first;
    if (next < 0 || next - now_ > max_block_us)
        throw HeadlessStall("the program waits for an event that the test never scripted");
    if (next > now_) now_ = next;
    run_due();
}

} // namespace tw
