// The window that shows the visible EGA page: 640 x 350 stretched to 4:3 as on
// an EGA monitor, scaled to the window and letterboxed, in the standard palette.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace tw {

struct SdlScreenOptions {
    int scale = 0; // window of scale x 640 x 480; 0: the largest that fits the display
    bool fullscreen = false;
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

    void set_title(const std::string& title);
    std::string title() const; // as the window shows it
    // The visible page has changed since it was last presented, or the window needs repainting.
    bool stale() const;
    void invalidate() { repaint_ = true; }
    void device_lost(); // the renderer lost its textures
    void present();
    unsigned presents() const { return presents_; }

  private:
    bool make_texture();
    void destroy(); // a window that could not be set up
    bool hidden_ = false; // closed: kept, but off the screen
    bool video_ = false; // SDL's video subsystem is up for this screen
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int shown_page_ = -1;             // page last presented; -1: none yet
    std::uint64_t shown_version_ = 0; // its version then
    bool repaint_ = false;            // exposed or resized
    bool traced_ = false;             // the first frame's time has been told
    unsigned presents_ = 0;           // frames presented since the window opened
};

// Pixels of one EGA page through the palette, as 0xAARRGGBB, `pitch` bytes a row.
void page_to_argb(int page, std::uint32_t* out, int pitch);

} // namespace tw
