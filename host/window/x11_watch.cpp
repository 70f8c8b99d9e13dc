#include "host/window/x11_watch.h"

#include "host/window/x11_connection.h"

#include <SDL.h>
#include <X11/Xlib.h>

namespace tw {

namespace {

void (*on_lost)(void*) = nullptr;
void* on_lost_data = nullptr;
std::string display_name;

void connection_lost(Display*, void*);

// Xlib calls this first, once a connection is broken; the default prints a
// report of several lines. The program's own line follows at its end. SDL
// has a second connection of its own (for wake-ups from other threads),
// which may be the one to notice: it gets the same exit handler.
int quiet_io_error(Display* d) {
    XSetIOErrorExitHandler(d, connection_lost, nullptr);
    return 0;
}

// Xlib calls this instead of exit(); when it returns, the broken call
// returns and every later call on this display does nothing.
void connection_lost(Display*, void*) {
    if (on_lost) on_lost(on_lost_data);
}

} // namespace

bool watch_x_connection(std::uint32_t sdl_window_id, void (*lost)(void*), void* data) {
    Display* d = x11_display(SDL_GetWindowFromID(sdl_window_id));
    if (!d) return false;
    on_lost = lost;
    on_lost_data = data;
    const char* name = DisplayString(d);
    display_name = name ? name : "";
    XSetIOErrorHandler(quiet_io_error);
    XSetIOErrorExitHandler(d, connection_lost, nullptr);
    return true;
}

std::string watched_display_name() {
    return display_name;
}

} // namespace tw
