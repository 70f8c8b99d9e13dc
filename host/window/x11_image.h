// The window's pixels on an X server: an image in memory shared with the
// server (MIT-SHM), whose changed rectangles are handed to it without waiting
// for its answer. SDL's own window surface on X does the same, then waits for
// a round trip at every update (XSync): a sleep and a wake-up of the program
// and a reply of the server each frame, for nothing the program needs.
//
// Without that wait the server may still be reading a rectangle while the
// next frame is drawn into the image. It then takes some of the newer pixels
// early; those changed, so the next frame sends them again, and the server
// takes requests in order: what the window shows after each frame is that
// frame, exactly. The image is only dropped (a new size, the end) after a
// round trip has shown that the server is done with it.
#pragma once

#include <cstdint>

struct SDL_Window;

namespace tw {

struct ImageRect {
    int x, y, w, h;
};

class X11Image {
  public:
    X11Image() = default;
    X11Image(const X11Image&) = delete;
    X11Image& operator=(const X11Image&) = delete;
    // Lets go of the memory alone: at the program's end the display may be
    // closed already, and the server frees its side with the connection.
    ~X11Image();

    // Set up for `window`: false (and nothing kept) when it is not on an X
    // server, the server is not on this machine or has no MIT-SHM, or its
    // pixels are not 8 bits a channel in 32; SDL's surface serves then.
    bool open(SDL_Window* window);
    void close(); // while the display is open
    bool is_open() const { return display_ != nullptr; }

    // An image of w x h pixels, made again when the size changed (the old one
    // left only once the server is done with it). False when none could be
    // made; the window is then shown through SDL's surface.
    bool fit(int w, int h);
    int width() const { return w_; }
    int height() const { return h_; }
    std::uint32_t* pixels() const { return pixels_; }
    int pitch() const { return pitch_; } // bytes a row
    // The image's pixel for a colour of 8 bits a channel.
    std::uint32_t map(std::uint8_t r, std::uint8_t g, std::uint8_t b) const;

    // Hands these rectangles of the image to the server, which copies them
    // into the window; returns at once.
    void put(const ImageRect* rects, int n);

  private:
    bool make(int w, int h);
    void drop();              // the image, after a round trip
    void* display_ = nullptr; // Xlib's Display, SDL's connection
    unsigned long window_ = 0;
    void* gc_ = nullptr;
    void* visual_ = nullptr;
    int depth_ = 0;
    std::uint32_t masks_[3] = {}; // red, green, blue
    void* image_ = nullptr;       // XImage
    void* shm_info_ = nullptr;    // XShmSegmentInfo: the segment, ours and the server's
    std::uint32_t* pixels_ = nullptr;
    int w_ = 0, h_ = 0, pitch_ = 0;
};

} // namespace tw
