// The X connection behind an SDL window, for a wait that polls it together
// with other descriptors.
#pragma once

struct SDL_Window;
struct _XDisplay; // Xlib's Display

namespace tw {

// The Xlib display SDL shows the window through; nullptr when the window is
// not on an X server.
_XDisplay* x11_display(SDL_Window* window);

// The connection's descriptor, readable when the X server sent something;
// -1 when the window is not on an X server.
int x11_connection_fd(SDL_Window* window);

// The events Xlib has read from the connection and holds, which the
// descriptor no longer shows: counted without a request or a read. 0 when the
// window is not on an X server.
int x11_events_held(SDL_Window* window);

// Takes the window off the screen (withdrawn, as ICCCM asks of a client) or
// puts it back, without waiting for the server's answer: a call that waits
// for an event never returns once the connection has broken. False when the
// window is not on an X server.
bool x11_show_without_waiting(SDL_Window* window, bool shown);

} // namespace tw
