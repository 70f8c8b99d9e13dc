// The frame a window manager puts around the window (title bar and borders),
// as EWMH window managers say it in _NET_FRAME_EXTENTS once they manage the
// window.
#pragma once

struct SDL_Window;

namespace tw {

struct FrameExtents {
    int left = 0, right = 0, top = 0, bottom = 0;
};

// The frame around `window`; false when the window is not on X, no window
// manager runs, or the window manager has not said within a moment.
bool x11_frame_extents(SDL_Window* window, FrameExtents& out);

} // namespace tw
