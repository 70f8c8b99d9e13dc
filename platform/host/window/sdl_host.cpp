/*
 * Runs SDL's event queue as the editor's wait. block() sleeps until an event or a deadline, passes
 * what arrived to handle(), then refreshes the title and presents the page; pump() does the same
 * without sleeping. pace_frame() keeps presents at least 16 ms apart and shortens the wait when a
 * changed page is still owed. wake() ends a wait by pushing an event of its own. After
 * lose_display() sets display_lost_, block(), pump() and title changes do nothing.
 */
#include "platform/host/window/sdl_host.h"

#include "platform/host/window/screenshot.h"
#include "platform/host/window/x11_watch.h"
#include "platform/midi_transport.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>

namespace tw {

namespace {

constexpr std::int64_t frame_us = 16'000; // one display frame: the most often a page is shown
const char* const base_title = "TONEWRIGHT";

std::int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

SdlHost::SdlHost(const SdlScreenOptions& screen) : screen_options_(screen) {
    start_ns_ = steady_ns();
    title_ = base_title;
    // Events (and with them SDL's SIGINT/SIGTERM handlers) work without a window.
    events_ = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
    if (events_) wake_event_ = SDL_RegisterEvents(1);
    // SDL_RegisterEvents returns -1 when no event numbers are left; 0 then turns wake() into a
    // no-op.
    if (wake_event_ == Uint32(-1)) wake_event_ = 0;
    // The PC had no mouse, and key releases mean nothing to the BIOS: such
    // events are not queued, so they never end the editor's wait.
    for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL,
                        SDL_KEYUP, SDL_TEXTEDITING, SDL_FINGERDOWN, SDL_FINGERUP, SDL_FINGERMOTION})
        SDL_EventState(type, SDL_IGNORE);
}

SdlHost::~SdlHost() {
    if (!display_lost_) screen_.close();
    if (events_) SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

std::int64_t SdlHost::now_us() {
    return (steady_ns() - start_ns_) / 1000;
}

void SdlHost::wake() {
    if (!wake_event_ || wake_pending_.exchange(true)) return; // one wake event is enough
    SDL_Event e{};
    e.type = wake_event_;
    // A failed push leaves no event on which handle() would clear the flag, so it is cleared here;
    // otherwise later wake() calls would return early.
    if (SDL_PushEvent(&e) != 1) wake_pending_ = false;
}

void SdlHost::sleep_ms(unsigned ms) {
    beep_.paused(ms);
    SDL_Delay(ms);
}

bool SdlHost::start_graphics() {
    std::string reason;
    if (!screen_.open(screen_options_, title_, reason)) {
        std::fprintf(stderr, "tonewright: cannot open a window: %s\n",
                     reason.empty() ? "no display" : reason.c_str());
        return false;
    }
    // Backdated by one frame so the first present is due at once: opened at 50000, the next is
    // 34000 + 16000 = 50000.
    last_present_us_ = now_us() - frame_us;
    watch_x_connection(screen_.window_id(), &SdlHost::lose_display, this);
    return true;
}

void SdlHost::stop_graphics() {
    if (!display_lost_) screen_.close();
}

void SdlHost::lose_display(void* self) {
    auto* h = static_cast<SdlHost*>(self);
    // Set before the quit request, so code that reacts to the quit already finds it set.
    h->display_lost_ = true;
    h->request_quit();
}

std::string SdlHost::display_lost_reason() const {
    std::string name = watched_display_name();
    return "the connection to the X display" + (name.empty() ? "" : " " + name) +
           " was lost; the MIDI interface was reset";
}

void SdlHost::set_transport(const MidiTransport* t) {
    // Kept but not owned: update_title() reads it after each round of events, so replace it here,
    // with null if need be, before the transport is destroyed.
    transport_ = t;
    update_title();
}

void SdlHost::update_title() {
    if (display_lost_) return;
    std::string name = transport_ ? transport_->name() : "";
    std::string t = base_title;
    if (!name.empty()) t += " - " + name;
    if (transport_ && !transport_->connected()) t += " (MIDI disconnected)";
    if (t == title_) return;
    title_ = t;
    screen_.set_title(title_);
}

std::int64_t SdlHost::pace_frame(std::int64_t deadline_us) {
    if (!screen_.stale()) return deadline_us;
    std::int64_t now = now_us();
    std::int64_t next = last_present_us_ + frame_us;
    if (now >= next) {
        screen_.present();
        last_present_us_ = now;
        return deadline_us;
    }
    // Too early to present, so wait no longer than the next frame time. With the last present at
    // 100000 and now at 105000, a deadline of 200000 or none (-1) gives 116000; one of 110000
    // stays.
    return (deadline_us < 0 || next < deadline_us) ? next : deadline_us;
}

void SdlHost::block(std::int64_t deadline_us) {
    if (display_lost_) return; // ending: SDL's event pump would call Xlib
    if (!events_) {
        // No event queue at all: nothing can end the wait early; sleep, but not for ever.
        std::int64_t left_us = deadline_us < 0 ? 100'000 : deadline_us - now_us();
        if (left_us > 0) SDL_Delay(Uint32(std::min<std::int64_t>(left_us / 1000 + 1, 100)));
        return;
    }
    std::int64_t d = pace_frame(deadline_us);
    SDL_Event e;
    int got;
    if (d < 0) {
        got = SDL_WaitEvent(&e);
    } else {
        std::int64_t left_us = d - now_us();
        // Rounded up, so 1500 us waits 2 ms: rounding down would wake before the deadline and spin
        // on zero waits. A deadline already past gives 0, which only polls.
        std::int64_t ms = left_us <= 0 ? 0 : (left_us + 999) / 1000;
        got = SDL_WaitEventTimeout(&e, int(ms > INT_MAX ? INT_MAX : ms));
    }
    if (got) handle(e);
    drain();
    after_events();
}

void SdlHost::pump() {
    if (display_lost_) return;
    drain();
    after_events();
}

void SdlHost::drain() {
    SDL_Event e;
    while (SDL_PollEvent(&e))
        handle(e);
}

void SdlHost::after_events() {
    update_title();
    // The returned time is dropped: a page still too early to show stays stale, and the next
    // block() works it out again.
    pace_frame(-1);
}

void SdlHost::handle(const SDL_Event& e) {
    if (wake_event_ && e.type == wake_event_) {
        wake_pending_ = false;
        return;
    }
    switch (e.type) {
    case SDL_QUIT:
        request_quit();
        break;
    // When the window is exposed or resized the page itself has not changed, so stale() could stay
    // false without the invalidate().
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE)
            request_quit();
        else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                 e.window.event == SDL_WINDOWEVENT_RESTORED ||
                 e.window.event == SDL_WINDOWEVENT_SHOWN)
            screen_.invalidate();
        break;
    case SDL_RENDER_DEVICE_RESET:
        screen_.device_lost();
        break;
    case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_PRINTSCREEN) {
            // The host's key: a picture of the screen, nothing for the editor.
            if (!e.key.repeat)
                std::fprintf(stderr, "%s\n",
                             save_screenshot(screenshot_dir_, std::time(nullptr)).c_str());
            break;
        }
        keys_.handle(e);
        break;
    case SDL_TEXTINPUT:
        keys_.handle(e);
        break;
    default:
        break;
    }
}

} // namespace tw
