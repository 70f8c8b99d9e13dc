// The one wait of the host on X: the X connection, a MIDI device the host
// reads itself and an event descriptor that wake() writes, watched together
// by one epoll set, so that a wake-up from another thread costs no request
// to the X server and an arrival on the MIDI device no thread switch.
#pragma once

#include <atomic>
#include <cstdint>

struct epoll_event;

namespace tw {

class EventWait {
  public:
    EventWait();
    ~EventWait();
    EventWait(const EventWait&) = delete;
    EventWait& operator=(const EventWait&) = delete;
    bool ready() const { return epoll_ >= 0 && wake_ >= 0; }

    void watch_x(int fd); // -1: none
    // The MIDI device's descriptor; -1: none. A new device under the number
    // of one that went away is told by forget_midi() first.
    void watch_midi(int fd);
    // The device's bytes wait (true) or end the wait (false); a hang-up
    // ends it either way.
    void pause_midi(bool paused);
    void forget_midi() { midi_ = -1; }
    // The poll events of the MIDI device now, paused or not (0: nothing).
    short look_at_midi();

    // Thread-safe and async-signal-safe; wake-ups before the next wait come as one.
    void wake();

    struct Seen {
        bool x = false, woken = false, interrupted = false; // interrupted: by a signal
        short midi = 0;                                     // poll events of the MIDI device
        bool any() const { return x || woken || interrupted || midi != 0; }
    };
    // Waits up to timeout_us microseconds (< 0: without end; 0: only looks).
    Seen wait(std::int64_t timeout_us);

  private:
    void change(int op, int fd, std::uint64_t tag, std::uint32_t events);
    int epoll_for(epoll_event* ev, int max, std::int64_t timeout_us);
    bool precise_ = true; // the kernel has epoll_pwait2
    int epoll_ = -1;
    int wake_ = -1;
    int x_ = -1, midi_ = -1;
    bool midi_paused_ = false;
    std::atomic<bool> pending_{false};
};

} // namespace tw
