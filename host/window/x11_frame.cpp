#include "host/window/x11_frame.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <chrono>
#include <thread>
#endif

namespace tw {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

bool x11_window(SDL_Window* window, Display*& d, Window& w) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    d = info.info.x11.display;
    w = info.info.x11.window;
    return true;
}

// `count` 32-bit values of property `name` on `w`; false when it is not there.
bool cardinals(Display* d, Window w, const char* name, Atom type, long count, long* out) {
    const Atom property = XInternAtom(d, name, True);
    if (property == None) return false;
    Atom got_type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(d, w, property, 0, count, False, type, &got_type, &format,
                                         &n, &after, &data) == Success;
    const bool whole = read && data && format == 32 && n == static_cast<unsigned long>(count);
    if (whole)
        for (long k = 0; k < count; ++k)
            out[k] = reinterpret_cast<long*>(data)[k];
    if (data) XFree(data);
    return whole;
}

} // namespace

bool x11_frame_extents(SDL_Window* window, FrameExtents& out) {
    Display* d = nullptr;
    Window w = 0;
    if (!x11_window(window, d, w)) return false;
    long check = 0;
    // An EWMH window manager names its own window on the root window.
    if (!cardinals(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1, &check))
        return false;
    // It sets the extents as it takes the window on, which may be just after the map.
    for (int attempt = 0; attempt < 25; ++attempt) {
        long e[4] = {};
        if (cardinals(d, w, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4, e)) {
            out = FrameExtents{int(e[0]), int(e[1]), int(e[2]), int(e[3])};
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

#else
bool x11_frame_extents(SDL_Window*, FrameExtents&) {
    return false;
}

#endif

} // namespace tw
