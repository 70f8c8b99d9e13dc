/*
 * Keeps time and waits on the steady clock, counted from the host's construction. wake() sets a
 * flag under the mutex; block() sleeps until the flag or its deadline and then clears the flag, so
 * a wake that comes before the wait still ends it.
 */
#include "tests/support/windowless_host.h"

#include <thread>

namespace tw {

std::int64_t WindowlessHost::now_us() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now() - start_).count();
}

void WindowlessHost::wake() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        woken_ = true;
    }
    cv_.notify_one();
}

void WindowlessHost::sleep_ms(unsigned ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void WindowlessHost::block(std::int64_t deadline_us) {
    ++blocks;
    std::int64_t d = deadline_us;
    // With a limit of 500, a deadline of 800 or of -1 becomes 500.
    if (give_up_at_us >= 0 && (d < 0 || d > give_up_at_us)) d = give_up_at_us;
    std::unique_lock<std::mutex> lock(mutex_);
    if (d < 0)
        cv_.wait(lock, [this] { return woken_; });
    else
        cv_.wait_until(lock, start_ + std::chrono::microseconds(d), [this] { return woken_; });
    bool woken = woken_;
    woken_ = false;
    // A wake takes precedence over the limit, even when it comes late.
    if (!woken && give_up_at_us >= 0 && now_us() >= give_up_at_us)
        throw WindowlessTimeout("nothing arrived in time");
}

} // namespace tw
