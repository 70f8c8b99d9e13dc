#include "pc/host.h"

#include <algorithm>

namespace tw {

void Host::add_timed(Timed* t) {
    if (std::find(timed_.begin(), timed_.end(), t) == timed_.end()) timed_.push_back(t);
}

void Host::remove_timed(Timed* t) {
    timed_.erase(std::remove(timed_.begin(), timed_.end(), t), timed_.end());
}

void Host::request_quit() {
    quit_requested_ = true;
    wake();
}

void Host::check_quit() {
    if (quit_requested_ && !quit_thrown_) {
        quit_thrown_ = true;
        throw ProgramQuit{};
    }
}

void Host::serve_timed() {
    std::int64_t now = now_us();
    // A copy: serving may add or remove Timed objects. One added is served
    // from the next wait on; one removed by an earlier service (its owner
    // may be gone) is not called.
    std::vector<Timed*> due = timed_;
    for (Timed* t : due) {
        if (std::find(timed_.begin(), timed_.end(), t) == timed_.end()) continue;
        std::int64_t d = t->next_deadline_us();
        if (d >= 0 && d <= now) t->service(now);
    }
}

void Host::wait(std::int64_t deadline_us) {
    check_quit();
    if (quit_thrown_) return; // ending: the exit sequence must not sleep
    std::int64_t d = deadline_us;
    for (Timed* t : timed_) {
        std::int64_t td = t->next_deadline_us();
        if (td >= 0 && (d < 0 || td < d)) d = td;
    }
    block(d);
    serve_timed();
    check_quit();
}

void Host::poll() {
    check_quit();
    pump();
    serve_timed();
    check_quit();
}

} // namespace tw
