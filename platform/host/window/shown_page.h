// The page as the window last showed it. A drawing undone within one frame
// (the envelope box cleared and its shapes filled again, a number's cell
// cleared and written anew) marks all it touched as changed; held against
// this copy, a present sends the window only the pixels that differ from
// what it shows.
#pragma once

#include "platform/ega.h"

#include <cstdint>
#include <vector>

namespace tw {

class ShownPage {
  public:
    ShownPage() : px_(std::size_t(Ega::width) * Ega::height) {}
    // All of the page is shown now.
    void take_all(int page);
    // The smallest rectangle inside r around the pixels of the page that
    // differ from what is shown (empty: none); they count as shown from now.
    EgaRect take_change(int page, const EgaRect& r);

  private:
    std::vector<std::uint8_t> px_; // Ega::height rows of Ega::width colour numbers
};

} // namespace tw
