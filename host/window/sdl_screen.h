// The window that shows the visible EGA page. By default the page is scaled by
// whole numbers (every EGA row as many window rows as every other, every
// column as many columns), to the shape nearest an EGA monitor's 4:3 that the
// window holds, letterboxed; with exact_aspect it is exactly 4:3 at any size,
// area-weighted. Presents draw only the page rectangles that changed into the
// window's pixels and hand only those to the window system: on a local X
// server an image shared with it (X11Image), elsewhere SDL's window surface.
#pragma once

#include "host/window/picture.h"
#include "host/window/shown_page.h"
#include "host/window/x11_image.h"

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Surface;

namespace tw {

struct SdlScreenOptions {
    int scale = 0; // window of scale x 640 x 480; 0: the default size for the display
    bool fullscreen = false;
    bool exact_aspect = false; // an exact 4:3 picture instead of whole-number factors
};

class SdlScreen {
  public:
    bool open(const SdlScreenOptions& o, const std::string& title, std::string& reason);
    // Takes the window off the screen. It is hidden, not destroyed: another
    // thread's wake-up may still be on its way to it (SDL sends those as X
    // events from a second connection), and one that reaches a destroyed
    // window is an X error that ends the process. The window goes with the
    // process; a later open() shows it again.
    void close();
    bool is_open() const { return window_ != nullptr && !hidden_; }
    std::uint32_t window_id() const;
    // The descriptor of the X connection, readable when window events come; -1
    // when the window system is no X server (or no window is open).
    int x11_fd() const { return x11_fd_; }
    // X events read along with the last replies and held by Xlib.
    int x11_events_held() const;

    void set_title(const std::string& title);
    std::string title() const; // as the window shows it
    // The visible page has changed since it was last presented, or the window needs repainting.
    bool stale(const Ega& ega) const;
    void invalidate() { repaint_ = true; } // exposed or resized: all of it again
    // Shows the visible page; returns the rectangles handed to the window
    // system (0: nothing could be shown).
    int present(Ega& ega);
    unsigned presents() const { return presents_; }
    const PictureLayout& layout() const { return picture_.layout(); }

  private:
    bool surface_ready(); // the window's pixels of the current size, the picture laid out for it
    bool image_ready();   // the same in the shared image; false: SDL's surface serves
    void destroy();       // a window that could not be set up
    void finish_present(const Ega& ega, int page);
    bool hidden_ = false; // closed: kept, but off the screen
    bool video_ = false;  // SDL's video subsystem is up for this screen
    bool exact_aspect_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr; // the window's, as last seen
    SDL_Surface* shadow_ = nullptr;  // 32-bit pixels for a window surface of another format
    X11Image image_;                 // the window's pixels shared with a local X server
    bool image_laid_out_ = false;    // the picture is laid out for the image as it is
    Picture picture_;
    ShownPage shown_;              // what the window shows, pixel for pixel
    std::vector<EgaRect> changed_; // where a present finds it differs from the page
    int x11_fd_ = -1;
    int shown_page_ = -1;             // page last presented; -1: none yet
    std::uint64_t shown_version_ = 0; // its version then
    bool repaint_ = false;            // exposed or resized
    bool traced_ = false;             // the first frame's time has been told
    unsigned presents_ = 0;           // frames presented since the window opened
};

} // namespace tw
