// The host on a real desktop: an SDL2 window showing the visible EGA page, the
// keyboard as BIOS codes, the speaker on SDL audio, and the one wait that any
// key, window or MIDI event ends. PrtSc saves the visible page as a PNG.
#pragma once

#include "platform/host.h"
#include "platform/host/window/sdl_beep.h"
#include "platform/host/window/sdl_keys.h"
#include "platform/host/window/sdl_screen.h"

#include <atomic>
#include <cstdint>
#include <string>

union SDL_Event;

namespace tw {

struct MidiTransport;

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
    bool start_graphics() override; // refused: the reason on standard error
    void stop_graphics() override;

    // The MIDI port the window title names, with its connection state.
    void set_transport(const MidiTransport* t);
    // Where PrtSc saves its pictures (the current directory unless a test says otherwise).
    void set_screenshot_dir(const std::string& dir) { screenshot_dir_ = dir; }
    std::string title() const { return screen_.title(); }
    unsigned presents() const { return screen_.presents(); }
    bool audio_open() const { return beep_.device_open(); }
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
    void drain();
    void after_events();
    std::int64_t pace_frame(std::int64_t deadline_us); // present, or the time to present
    void update_title();
    static void lose_display(void* self);

    SdlScreenOptions screen_options_;
    SdlScreen screen_;
    SdlKeys keys_;
    SdlBeep beep_{*this};
    bool events_ = false;          // SDL's event subsystem is up
    std::uint32_t wake_event_ = 0; // SDL event type of wake()
    std::atomic<bool> wake_pending_{false};
    std::int64_t start_ns_ = 0; // the clock's zero
    std::int64_t last_present_us_ = -1'000'000;
    const MidiTransport* transport_ = nullptr;
    std::string title_; // the title last set
    std::string screenshot_dir_ = ".";
    std::atomic<bool> display_lost_{false}; // set on whichever thread noticed
};

} // namespace tw
