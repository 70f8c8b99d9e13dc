// What the emulated PC needs from the machine it runs on: one wait that any
// key, window or MIDI event ends, a clock, the speaker tone and the display.
// The entry point makes the host and switches a PC on on it (pc/machine.h);
// each device keeps the host it was given. Backends: SDL2
// (host/window/sdl_host); for tests, headless and windowless
// (tests/support).
#pragma once

#include "pc/process.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace tw {

struct MidiTransport;
class Pc;

// Something that needs the host's attention at a time of its own
// (a simulated synthesizer's next byte, a transport's reconnect attempt).
struct Timed {
    virtual ~Timed() = default;
    virtual std::int64_t next_deadline_us() = 0; // < 0: nothing scheduled
    virtual void service(std::int64_t now_us) = 0;
};

class Host {
  public:
    virtual ~Host() = default;

    // Sleep until an event (key, window, MIDI, wake()) or the deadline
    // (microseconds on now_us(); < 0: none), whichever is first; then pump
    // events into the keyboard and serve the Timed objects that are due.
    // Throws ProgramQuit once when an end was asked for.
    void wait(std::int64_t deadline_us);
    // Pump waiting events without sleeping.
    void poll();

    virtual std::int64_t now_us() = 0;
    virtual void wake() = 0;                // thread-safe: ends a wait at once
    virtual void tone(unsigned hz) = 0;     // 0 = silence
    virtual void sleep_ms(unsigned ms) = 0; // a plain pause (the speaker's delay)
    // False when the display cannot be had; graphics_problem() then says why.
    virtual bool start_graphics() = 0;
    // Why the last start_graphics() failed, in a few words; "" when it did not.
    virtual std::string graphics_problem() const { return ""; }
    virtual void stop_graphics() = 0;
    // A few words added to the window's title, for what a device must say
    // where the editor's own screens have no room for it (a patch library
    // that cannot be written). A host without a window has no title. Any
    // thread may call it.
    virtual void title_note(const std::string& /*note*/) {}
    // The transport behind the MPU-401 (nullptr: none), told once when a PC
    // is switched on and again when it is switched off. A host may name it
    // or read it in its wait.
    virtual void set_transport(MidiTransport* /*t*/) {}
    // The PC switched on on this host (nullptr: none): the window shows its
    // EGA and types into its keyboard.
    Pc* pc() const { return pc_; }
    // Told by the PC when it is switched on (itself and its transport) and
    // off (nullptr, nullptr).
    void attach_pc(Pc* pc, MidiTransport* t) {
        pc_ = pc;
        set_transport(t);
    }

    void add_timed(Timed* t);
    void remove_timed(Timed* t);
    void request_quit(); // async-signal-safe
    bool quitting() const { return quit_thrown_; }

  protected:
    void clear_quit() {
        quit_requested_ = false;
        quit_thrown_ = false;
    } // a new run (tests)
    // Block until an event or the deadline; deliver events (keys into the keyboard).
    virtual void block(std::int64_t deadline_us) = 0;
    virtual void pump() = 0;

  private:
    void serve_timed();
    void check_quit();
    std::vector<Timed*> timed_;
    Pc* pc_ = nullptr;
    std::atomic<bool> quit_requested_{false}; // set by a signal's thread or the window
    bool quit_thrown_ = false;
};

} // namespace tw
