#include "host/window/sdl_host.h"

#include "host/monotonic.h"
#include "host/window/screenshot.h"
#include "host/window/x11_watch.h"
#include "pc/machine.h"
#include "pc/midi_transport.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <unistd.h>

namespace tw {

namespace {

// One display frame, from the start of a present to the start of the next:
// the most often a page is shown, and the longest a change waits to be shown.
constexpr std::int64_t frame_us = 16'000;
// MIDI bytes that arrive within a frame of a present cannot be shown before
// the frame's time: the wait leaves the device alone from a present until
// then, reads what came meanwhile at once (one wake-up for the lot, in a
// stream one a frame) and lets the editor take it before the next present,
// so that each frame shows the newest state.
// How often a poll of events without sleeping asks the X connection and the
// MIDI device whether they brought anything, when no wait did meanwhile.
constexpr std::int64_t x_check_us = 10'000;
const char* const base_title = "TONEWRIGHT";

} // namespace

SdlHost::SdlHost(const SdlScreenOptions& screen) : screen_options_(screen) {
    start_ns_ = monotonic_ns();
    title_ = base_title;
    // Events (and with them SDL's SIGINT/SIGTERM handlers) work without a window.
    events_ = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
    if (events_) wake_event_ = SDL_RegisterEvents(1);
    if (wake_event_ == Uint32(-1)) wake_event_ = 0;
    // Lines of their own, kept in a large buffer (written out when it is full
    // and at the end), so that tracing costs the presents little.
    const char* trace = std::getenv("TW_TRACE_PRESENTS");
    if (trace && *trace && *trace != '0') {
        int fd = ::dup(2);
        trace_ = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
        if (trace_) std::setvbuf(trace_, nullptr, _IOFBF, 1 << 20);
    }
    // The PC had no mouse, and key releases mean nothing to the BIOS: such
    // events are not queued, so they never end the editor's wait.
    for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL,
                        SDL_KEYUP, SDL_TEXTEDITING, SDL_FINGERDOWN, SDL_FINGERUP, SDL_FINGERMOTION})
        SDL_EventState(type, SDL_IGNORE);
}

SdlHost::~SdlHost() {
    set_transport(nullptr); // its own thread reads it again
    if (!display_lost_) screen_.close();
    if (events_) SDL_QuitSubSystem(SDL_INIT_EVENTS);
    if (trace_) std::fclose(trace_);
}

std::int64_t SdlHost::now_us() {
    return (monotonic_ns() - start_ns_) / 1000;
}

// Any thread, also a signal handler while the wait is the event wait.
void SdlHost::wake() {
    if (poll_x_) return events_wait_.wake();
    if (wake_pending_.exchange(true)) return; // one wake event is enough
    SDL_Event e{};
    e.type = wake_event_;
    if (!wake_event_ || SDL_PushEvent(&e) != 1) wake_pending_ = false;
}

void SdlHost::sleep_ms(unsigned ms) {
    beep_.paused(ms);
    SDL_Delay(ms);
}

bool SdlHost::start_graphics() {
    std::string reason;
    const bool opened = screen_.open(screen_options_, title_, reason);
    graphics_started_ = true;
    if (!opened) {
        graphics_problem_ = reason.empty() ? "no X display was found" : reason;
        return false;
    }
    graphics_problem_.clear();
    last_present_us_ = now_us() - frame_us;
    events_wait_.watch_x(screen_.x11_fd());
    poll_x_ = screen_.x11_fd() >= 0 && events_wait_.ready();
    x_touched_ = true;
    read_transport_here(true);
    watch_x_connection(screen_.window_id(), &SdlHost::lose_display, this);
    return true;
}

void SdlHost::stop_graphics() {
    if (!display_lost_) screen_.close();
}

void SdlHost::lose_display(void* self) {
    auto* h = static_cast<SdlHost*>(self);
    h->display_lost_ = true;
    h->request_quit();
}

std::string SdlHost::display_lost_reason() const {
    std::string name = watched_display_name();
    return "the connection to the X display" + (name.empty() ? "" : " " + name) +
           " was lost; the MIDI interface was reset";
}

void SdlHost::set_transport(MidiTransport* t) {
    if (t == transport_) return;
    read_transport_here(false);
    transport_ = t;
    fast_ = t ? t->host_wait() : nullptr;
    read_transport_here(true);
    title_asked_ = true;
    update_title();
}

void SdlHost::read_transport_here(bool on) {
    if (fast_) fast_->read_in_host_wait(on && poll_x_);
}

// Any thread: the title is built again on the editor's, in its next wait.
void SdlHost::title_note(const std::string& note) {
    {
        std::lock_guard<std::mutex> hold(note_mutex_);
        note_ = note;
    }
    note_changed_ = true;
    wake();
}

// Built again only when its parts may have changed: it is asked for at every wait.
void SdlHost::update_title() {
    if (display_lost_) return;
    const bool connected = !transport_ || transport_->connected();
    if (note_changed_.exchange(false)) title_asked_ = true;
    if (!title_asked_ && connected == title_connected_) return;
    title_asked_ = false;
    title_connected_ = connected;
    std::string name = transport_ ? transport_->name() : "";
    std::string t = base_title;
    if (!name.empty()) t += " - " + name;
    if (transport_ && !transport_->connected()) t += " (MIDI disconnected)";
    {
        std::lock_guard<std::mutex> hold(note_mutex_);
        if (!note_.empty()) t += " (" + note_ + ")";
    }
    if (t == title_) return;
    title_ = t;
    screen_.set_title(title_);
    x_touched_ = true;
}

void SdlHost::present() {
    const std::int64_t start = monotonic_ns();
    last_present_us_ = (start - start_ns_) / 1000;
    gathered_ = false;
    int rects = pc() ? screen_.present(pc()->ega) : 0;
    x_synced_ = true;
    if (!trace_) return;
    const std::int64_t end = monotonic_ns();
    std::fprintf(trace_, "tonewright: present %u at %lld us, %d rects in %.1f us",
                 screen_.presents(), (long long)(end / 1000), rects, double(end - start) / 1000.0);
    std::int64_t arrival = fast_ ? fast_->last_arrival_ns() : -1;
    if (arrival >= 0 && arrival != traced_arrival_ns_) {
        traced_arrival_ns_ = arrival;
        std::fprintf(trace_, ", %.1f us after the last MIDI byte", double(end - arrival) / 1000.0);
    }
    std::fputc('\n', trace_);
}

std::int64_t SdlHost::pace_frame(std::int64_t deadline_us) {
    if (!pc() || !screen_.stale(pc()->ega)) return deadline_us;
    const std::int64_t slot = last_present_us_ + frame_us;
    if (now_us() >= slot) {
        present();
        return deadline_us;
    }
    return (deadline_us < 0 || slot < deadline_us) ? slot : deadline_us;
}

void SdlHost::block(std::int64_t deadline_us) {
    if (display_lost_) return; // ending: SDL's event pump would call Xlib
    if (!events_) {
        // No event queue at all: nothing can end the wait early; sleep, but not for ever.
        std::int64_t left_us = deadline_us < 0 ? 100'000 : deadline_us - now_us();
        if (left_us > 0) SDL_Delay(Uint32(std::min<std::int64_t>(left_us / 1000 + 1, 100)));
        return;
    }
    if (poll_x_) {
        // A deadline of the frame pacing that passed presents, and the wait
        // goes on; so does the end of a time the MIDI device is left alone.
        for (;;) {
            if (gather_for_frame()) break; // the editor takes them before the frame
            std::int64_t d = pace_frame(deadline_us);
            const std::int64_t gather = watch_midi();
            if (gather >= 0 && (d < 0 || gather < d)) d = gather;
            if (poll_x_wait(d) || (deadline_us >= 0 && now_us() >= deadline_us)) break;
        }
    } else {
        sdl_wait(pace_frame(deadline_us));
    }
    drain();
    update_title();
}

// The MIDI device in the wait, or left alone from a present until what came
// within its frame was gathered; then returns when to gather it (else -1).
std::int64_t SdlHost::watch_midi() {
    const int fd = fast_ ? fast_->ready_fd() : -1;
    events_wait_.watch_midi(fd);
    const bool paused = fd >= 0 && !gathered_;
    events_wait_.pause_midi(paused);
    return paused ? last_present_us_ + frame_us : -1;
}

// At the frame's time: what the MIDI device brought since the present, read
// at once (a look at the device alone, which stays left alone if a stream
// goes on). True when it brought anything: the editor takes it, and the
// frame is presented at its next wait. Once a frame.
bool SdlHost::gather_for_frame() {
    if (gathered_ || now_us() < last_present_us_ + frame_us) return false;
    gathered_ = true;
    const short revents = events_wait_.look_at_midi();
    take_midi(revents);
    return revents != 0;
}

void SdlHost::take_midi(short revents) {
    if (!revents || !fast_) return;
    fast_->take_ready(revents);
    // A device lost was closed: one opened later may get its number.
    if (!transport_->connected()) events_wait_.forget_midi();
}

// True when something came: an X event, MIDI bytes, a wake() or a signal.
bool SdlHost::poll_x_wait(std::int64_t deadline_us) {
    if (x_events_may_be_held()) pump_x();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
    const std::int64_t timeout_us =
        deadline_us < 0 ? -1 : std::max<std::int64_t>(deadline_us - now_us(), 0);
    return take(events_wait_.wait(timeout_us));
}

// While the editor is busy and does not wait, what came is still taken now
// and then (a wait notices it at once).
void SdlHost::look_without_waiting() {
    if (x_touched_ || now_us() - last_x_check_us_ >= x_check_us) take(events_wait_.wait(0));
    if (x_events_may_be_held()) pump_x();
}

// Replies to the last requests may have brought events along, which Xlib
// holds without the connection showing readable. A present ends in a round
// trip that sent every request and read every reply: Xlib's count of held
// events tells then, without asking SDL to read the connection again.
bool SdlHost::x_events_may_be_held() {
    if (x_touched_) return true;
    if (!x_synced_) return false;
    x_synced_ = false;
    return screen_.x11_events_held() > 0;
}

bool SdlHost::take(const EventWait::Seen& seen) {
    last_x_check_us_ = now_us();
    take_midi(seen.midi);
    // A signal: SDL turns SIGINT and SIGTERM into its quit event when pumped.
    if (seen.x || seen.interrupted) pump_x();
    return seen.any();
}

void SdlHost::sdl_wait(std::int64_t deadline_us) {
    SDL_Event e;
    int got;
    if (deadline_us < 0) {
        got = SDL_WaitEvent(&e);
    } else {
        std::int64_t left_us = deadline_us - now_us();
        std::int64_t ms = left_us <= 0 ? 0 : (left_us + 999) / 1000;
        got = SDL_WaitEventTimeout(&e, int(ms > INT_MAX ? INT_MAX : ms));
    }
    if (got) handle(e);
    SDL_PumpEvents();
}

void SdlHost::pump_x() {
    SDL_PumpEvents();
    x_touched_ = x_synced_ = false;
    last_x_check_us_ = now_us();
}

void SdlHost::pump() {
    if (display_lost_) return;
    if (!events_) return;
    if (poll_x_) {
        watch_midi();
        look_without_waiting();
    } else
        SDL_PumpEvents();
    drain();
    update_title();
    // The editor looks for keys between taking a message and drawing it: a
    // present here would show the page before the drawing. Only an editor
    // that stays busy for a whole frame gets its picture from here.
    if (now_us() >= last_present_us_ + 2 * frame_us) pace_frame(-1);
}

void SdlHost::drain() {
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
        handle(e);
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
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE)
            request_quit();
        else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                 e.window.event == SDL_WINDOWEVENT_RESTORED ||
                 e.window.event == SDL_WINDOWEVENT_SHOWN)
            screen_.invalidate();
        break;
    case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_PRINTSCREEN) {
            // The host's key: a picture of the screen, nothing for the editor.
            if (!e.key.repeat && pc())
                std::fprintf(
                    stderr, "%s\n",
                    save_screenshot(pc()->ega, screenshot_dir_, std::time(nullptr)).c_str());
            break;
        }
        if (pc()) keys_.handle(e, pc()->keyboard);
        break;
    case SDL_TEXTINPUT:
        if (pc()) keys_.handle(e, pc()->keyboard);
        break;
    default:
        break;
    }
}

} // namespace tw
