// The window's picture of an EGA page: where it lies in the window, how its
// 640 x 350 pixels are scaled there, and the drawing of changed page
// rectangles into the window's 32-bit pixels (8 bits a channel, in any
// order). No window-system types: the SDL screen hands it the pixels.
#pragma once

#include "pc/ega.h"

#include <cstdint>
#include <vector>

namespace tw {

// The picture's place in a window of window_w x window_h pixels.
struct PictureLayout {
    int window_w = 0, window_h = 0;
    int x = 0, y = 0, w = 0, h = 0;
};

// Whole-number factors: every EGA column takes sx window columns, every row sy rows.
struct WholeFactors {
    int sx = 1, sy = 1;
};

// The factors whose picture fits into max_w x max_h with the shape nearest
// to the 4:3 of an EGA monitor (of equal shapes the larger); 1 x 1 when none fits.
WholeFactors whole_factors(int max_w, int max_h);
// The picture at those factors, centred in the window (letterboxed).
PictureLayout whole_layout(int window_w, int window_h);
// The largest exactly 4:3 picture that fits, centred.
PictureLayout exact_layout(int window_w, int window_h);

struct WindowRect {
    int x = 0, y = 0, w = 0, h = 0;
};

class Picture {
  public:
    // The 16 EGA colours as the window's pixel values.
    void set_palette(const std::uint32_t (&colours)[16]);
    // Area-weighted scaling: each window pixel is the average of the page
    // pixels it covers, so with a picture at least as large as the page it
    // blends at most two neighbouring columns and two rows; at whole-number
    // factors it blends nothing.
    void set_layout(const PictureLayout& l);
    const PictureLayout& layout() const { return layout_; }

    // The whole window: the page's picture and black around it.
    void draw_all(const Ega& ega, int page, std::uint32_t* pixels, int pitch) const;
    // The window pixels that show rectangle r of the page, drawn; returns
    // them (w = 0 when none are inside the window).
    WindowRect draw(const Ega& ega, int page, const EgaRect& r, std::uint32_t* pixels,
                    int pitch) const;

  private:
    struct Tap {
        int src = 0;    // the first page pixel covered
        int weight = 0; // its share in 256ths; the rest is src + 1's
    };
    struct Axis {
        std::vector<Tap> taps;  // one per picture pixel
        std::vector<int> first; // per page pixel: the first picture pixel it shows in
        std::vector<int> end;   // per page pixel: one past the last
        void build(int picture, int page);
    };
    std::uint32_t colour_[16] = {};
    PictureLayout layout_;
    Axis cols_, rows_;
    bool sharp_columns_ = false; // every picture column shows one page column
};

} // namespace tw
