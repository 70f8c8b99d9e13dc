/*
 * Reaches past SDL to the Xlib display and window behind an SDL window. Nothing is cached: each
 * call asks SDL again, and a null window or another video driver gives a neutral answer. Without
 * SDL's X11 driver, stubs give those same answers.
 */
#include "host/window/x11_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace tw {

#if defined(SDL_VIDEO_DRIVER_X11)
Display* x11_display(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL reads this version to know the struct's layout, so it must be set before the query.
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        return info.info.x11.display;
    return nullptr;
}

int x11_connection_fd(SDL_Window* window) {
    Display* d = x11_display(window);
    return d ? ConnectionNumber(d) : -1;
}

int x11_events_held(SDL_Window* window) {
    Display* d = x11_display(window);
    // Xlib's macro, which reads the display: no request, no read.
    return d ? QLength(d) : 0;
}

bool x11_show_without_waiting(SDL_Window* window, bool shown) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* d = info.info.x11.display;
    if (shown)
        XMapRaised(d, info.info.x11.window);
    else
        XWithdrawWindow(d, info.info.x11.window, DefaultScreen(d));
    // Xlib buffers requests; this sends them out, where XSync would also wait for a reply.
    XFlush(d);
    return true;
}
#else
_XDisplay* x11_display(SDL_Window*) {
    return nullptr;
}

int x11_connection_fd(SDL_Window*) {
    return -1;
}

int x11_events_held(SDL_Window*) {
    return 0;
}

bool x11_show_without_waiting(SDL_Window*, bool) {
    return false;
}
#endif

} // namespace tw
