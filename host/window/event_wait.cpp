/*
 * One epoll set waits on three sources: an eventfd that wake() writes to, and the descriptors
 * given to watch_x and watch_midi. Each is registered under a tag, by which wait() sorts what
 * happened into a Seen. The set is level-triggered, so input that the caller leaves unread ends
 * the next wait at once, unless pause_midi has masked it.
 */
#include "host/window/event_wait.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tw {

namespace {
enum Tag : std::uint64_t { tag_wake, tag_x, tag_midi };

// Translated to poll's flags, so that wait() and look_at_midi() report MIDI in the same terms.
short poll_events(std::uint32_t e) {
    short r = 0;
    if (e & EPOLLIN) r |= POLLIN;
    if (e & EPOLLHUP) r |= POLLHUP;
    if (e & EPOLLERR) r |= POLLERR;
    return r;
}
} // namespace

EventWait::EventWait() {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (epoll_ >= 0 && wake_ >= 0) change(EPOLL_CTL_ADD, wake_, tag_wake, EPOLLIN);
}

EventWait::~EventWait() {
    if (epoll_ >= 0) ::close(epoll_);
    if (wake_ >= 0) ::close(wake_);
}

void EventWait::change(int op, int fd, std::uint64_t tag, std::uint32_t events) {
    epoll_event e{};
    e.events = events;
    e.data.u64 = tag;
    ::epoll_ctl(epoll_, op, fd, &e); // a descriptor closed meanwhile has left the set already
}

void EventWait::watch_x(int fd) {
    if (fd == x_ || epoll_ < 0) return;
    if (x_ >= 0) change(EPOLL_CTL_DEL, x_, tag_x, EPOLLIN);
    x_ = fd;
    if (x_ >= 0) change(EPOLL_CTL_ADD, x_, tag_x, EPOLLIN);
}

void EventWait::watch_midi(int fd) {
    if (fd == midi_ || epoll_ < 0) return;
    if (midi_ >= 0) change(EPOLL_CTL_DEL, midi_, tag_midi, EPOLLIN);
    midi_ = fd;
    midi_paused_ = false;
    // A closed descriptor left the set by itself; its number may be in use again.
    if (midi_ >= 0) {
        // Adding a number that is still in the set fails, so it is taken out first; if it is not
        // there, the removal fails without effect.
        change(EPOLL_CTL_DEL, midi_, tag_midi, EPOLLIN);
        change(EPOLL_CTL_ADD, midi_, tag_midi, EPOLLIN);
    }
}

void EventWait::pause_midi(bool paused) {
    if (midi_ < 0 || paused == midi_paused_) return;
    midi_paused_ = paused;
    // With an empty mask epoll still reports a hang-up or an error, so those end a wait even while
    // paused.
    change(EPOLL_CTL_MOD, midi_, tag_midi, paused ? 0u : std::uint32_t(EPOLLIN));
}

// Asks the descriptor directly and without waiting, so it sees input even while pause_midi keeps
// it from wait().
short EventWait::look_at_midi() {
    if (midi_ < 0) return 0;
    pollfd p{midi_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 ? p.revents : 0;
}

void EventWait::wake() {
    // Only the first wake() since wait() last cleared the flag writes; three in a row cost one
    // write.
    if (pending_.exchange(true)) return;
    const std::uint64_t one = 1;
    // Cleared again on failure, or later calls would return early with nothing written.
    if (::write(wake_, &one, sizeof one) != sizeof one) pending_ = false;
}

// To the microsecond where the kernel can (epoll_pwait2, Linux 5.11), so
// that a frame's present is not put off to the next whole millisecond.
int EventWait::epoll_for(epoll_event* ev, int max, std::int64_t timeout_us) {
    if (timeout_us < 0) return ::epoll_wait(epoll_, ev, max, -1);
    if (precise_) {
        const timespec t{time_t(timeout_us / 1'000'000), long(timeout_us % 1'000'000) * 1000};
        const int n = ::epoll_pwait2(epoll_, ev, max, &t, nullptr);
        if (n >= 0 || errno != ENOSYS) return n;
        precise_ = false;
    }
    // Rounded up, so 1 us becomes 1 ms and 1001 us 2 ms; rounding down would turn a short wait
    // into none.
    const std::int64_t ms = (timeout_us + 999) / 1000;
    return ::epoll_wait(epoll_, ev, max, int(std::min<std::int64_t>(ms, INT_MAX)));
}

EventWait::Seen EventWait::wait(std::int64_t timeout_us) {
    Seen s;
    epoll_event ev[3];
    int n = epoll_for(ev, 3, timeout_us);
    if (n < 0) {
        s.interrupted = errno == EINTR;
        return s;
    }
    for (int i = 0; i < n; ++i) {
        switch (ev[i].data.u64) {
        case tag_wake: {
            s.woken = true;
            pending_ = false; // before the read: a wake() from now on writes again
            std::uint64_t count = 0;
            // The read resets the eventfd's count; left standing, it would end every later wait at
            // once.
            while (::read(wake_, &count, sizeof count) < 0 && errno == EINTR) {
            }
            break;
        }
        case tag_x:
            s.x = true;
            break;
        default:
            s.midi = poll_events(ev[i].events);
            break;
        }
    }
    return s;
}

} // namespace tw
