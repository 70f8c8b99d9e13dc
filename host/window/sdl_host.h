// The host on a real desktop: an SDL2 window showing the visible EGA page, the
// keyboard as BIOS codes, the speaker on SDL audio, and the one wait that any
// key, window or MIDI event ends. PrtSc saves the visible page as a PNG.
//
// On X the wait is one poll over the X connection and an event descriptor
// that wake() writes, so a MIDI transport's wake-up costs no request to the
// X server. Presents come at most once a display frame and only when the
// visible page changed; TW_TRACE_PRESENTS=1 in the environment prints a line
// for each, with the time from the last MIDI byte it shows to its end.
#pragma once

#include "host/window/event_wait.h"
#include "host/window/sdl_beep.h"
#include "host/window/sdl_keys.h"
#include "host/window/sdl_screen.h"
#include "pc/host.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

union SDL_Event;

namespace tw {

struct MidiTransport;
struct MidiHostWait;

class SdlHost : public Host {
  public:
    explicit SdlHost(const SdlScreenOptions& screen);
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    std::int64_t now_us() override;
    void wake() override;
    void tone(unsigned hz) override { beep_.tone(hz); }
    void sleep_ms(unsigned ms) override;
    bool start_graphics() override;
    std::string graphics_problem() const override { return graphics_problem_; }
    void stop_graphics() override;
    // Stays in the title, in brackets after the port, for the rest of the
    // run. Any thread may call it.
    void title_note(const std::string& note) override;

    // The MIDI port the window title names, with its connection state. While
    // the window is open on X, the wait reads the port's device itself, when
    // the port offers that.
    void set_transport(MidiTransport* t) override;
    // Where PrtSc saves its pictures (the current directory unless a test says otherwise).
    void set_screenshot_dir(const std::string& dir) { screenshot_dir_ = dir; }
    std::string title() const { return screen_.title(); }
    unsigned presents() const { return screen_.presents(); }
    const PictureLayout& layout() const { return screen_.layout(); }
    bool audio_open() const { return beep_.device_open(); }
    // The window has been asked for (opened or refused): from here on a quit
    // is acted on in the editor's waits. Any thread.
    bool graphics_started() const { return graphics_started_; }
    // The connection to the X server broke: the program is ending, and the
    // window is not touched again (its calls would end the process).
    bool display_lost() const { return display_lost_; }
    // The line that says so, for standard error.
    std::string display_lost_reason() const;

  protected:
    void block(std::int64_t deadline_us) override;
    void pump() override;

  private:
    void handle(const SDL_Event& e);
    void drain();                // the events SDL holds, without asking the X server for more
    void pump_x();               // what the X server sent, into SDL's queue
    bool x_events_may_be_held(); // Xlib may hold events the connection no longer shows
    bool poll_x_wait(std::int64_t deadline_us); // false: the deadline passed
    std::int64_t watch_midi();                  // the device watched, or when it is to be again
    bool gather_for_frame();       // what came within a frame, taken before the next present
    void take_midi(short revents); // what a look at the MIDI device saw, read
    void look_without_waiting();   // the X connection and the MIDI device, at once
    bool take(const EventWait::Seen& seen);            // what a wait saw, taken in; true: anything
    void sdl_wait(std::int64_t deadline_us);           // without an X connection to poll
    std::int64_t pace_frame(std::int64_t deadline_us); // present, or the time to present
    void present();
    void update_title();
    static void lose_display(void* self);

    SdlScreenOptions screen_options_;
    SdlScreen screen_;
    SdlKeys keys_;
    SdlBeep beep_{*this};
    bool events_ = false;          // SDL's event subsystem is up
    std::uint32_t wake_event_ = 0; // SDL event type of wake() while there is no X connection
    EventWait events_wait_;
    std::atomic<bool> poll_x_{false}; // the wait is events_wait_
    std::atomic<bool> wake_pending_{false};
    bool x_touched_ = false; // requests went to the X server since its events were last read
    bool x_synced_ = false;  // a present's round trip read the X server's replies since then
    std::int64_t last_x_check_us_ = -1'000'000;
    std::int64_t start_ns_ = 0;                 // the clock's zero
    std::int64_t last_present_us_ = -1'000'000; // when the last present began
    bool gathered_ = false;               // what came within the last present's frame was read
    std::FILE* trace_ = nullptr;          // TW_TRACE_PRESENTS
    std::int64_t traced_arrival_ns_ = -1; // the last MIDI byte's arrival a traced present showed
    MidiTransport* transport_ = nullptr;
    MidiHostWait* fast_ = nullptr;     // transport_'s host-wait reading; nullptr: it has none
    void read_transport_here(bool on); // the wait reads transport_ (when it can)
    std::string title_;                // the title last set
    std::mutex note_mutex_;
    std::string note_;                      // title_note's words, under note_mutex_
    std::atomic<bool> note_changed_{false}; // the title is to show new words
    bool title_asked_ = true;               // its parts were set since it was built
    bool title_connected_ = true;           // the transport's state it shows
    std::string screenshot_dir_ = ".";
    std::string graphics_problem_;          // why the window could not be opened
    std::atomic<bool> display_lost_{false}; // set on whichever thread noticed
    std::atomic<bool> graphics_started_{false};
};

} // namespace tw
