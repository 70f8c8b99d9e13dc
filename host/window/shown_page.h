// The page as the window last showed it. A drawing undone within one frame
// (the envelope box cleared and its shapes filled again, a number's cell
// cleared and written anew) marks all it touched as changed; held against
// this copy, a present sends the window only the pixels that differ from
// what it shows. A shape moved by a pixel differs along its edges only: the
// differences are gathered in bands of a few rows, each band's in stretches
// apart, so that a slanted edge costs a chain of small rectangles, not the
// box around the shape.
#pragma once

#include "pc/ega.h"

#include <cstdint>
#include <vector>

namespace tw {

class ShownPage {
  public:
    static constexpr int band_rows = 8;  // rows gathered into one band
    static constexpr int max_rects = 48; // from one changed rectangle, else the box around them
    ShownPage() : px_(std::size_t(Ega::width) * Ega::height) {}
    // All of the page is shown now.
    void take_all(const Ega& ega, int page);
    // Appends to `out` rectangles inside r that hold every pixel of the page
    // that differs from what is shown (none: nothing appended); the pixels
    // of r count as shown from now.
    void take_changes(const Ega& ega, int page, const EgaRect& r, std::vector<EgaRect>& out);

  private:
    std::vector<std::uint8_t> px_; // Ega::height rows of Ega::width colour numbers
};

} // namespace tw
