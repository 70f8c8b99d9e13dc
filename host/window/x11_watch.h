// Notices the connection to the X server breaking (the server ended or the
// network went). Xlib's answer to that is to end the process at once, with
// no exit sequence; with the watch in place the broken call returns, `lost`
// is called on the thread that noticed, and the program ends by itself
// without touching the display again.
#pragma once

#include <cstdint>
#include <string>

namespace tw {

// For the window with this SDL id. False when SDL does not show it through
// Xlib (another video driver): then nothing is watched.
bool watch_x_connection(std::uint32_t sdl_window_id, void (*lost)(void*), void* data);
// The display's name (":0", "host:1") as the watch found it, "" before.
std::string watched_display_name();

} // namespace tw
