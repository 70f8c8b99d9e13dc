/*
 * Keeps a copy of the pixels last shown and narrows a changed area, row by row, to those that
 * really differ from it.
 */
#include "platform/host/window/shown_page.h"

#include "platform/ega_draw.h"

#include <algorithm>
#include <cstring>

namespace tw {

void ShownPage::take_all(int page) {
    std::memcpy(px_.data(), ega.page[page == 1 ? 1 : 0], px_.size());
}

EgaRect ShownPage::take_change(int page, const EgaRect& r) {
    const std::uint8_t(*src)[Ega::width] = ega.page[page == 1 ? 1 : 0];
    // x1 is the last column itself here, as the copy length last - first + 1 counts both ends.
    const int x0 = std::max(r.x0, 0), x1 = std::min(r.x1, Ega::width) - 1;
    // Starts inside out, so the first differing row sets every edge.
    EgaRect out{Ega::width, Ega::height, 0, 0};
    for (int y = std::max(r.y0, 0); y < std::min(r.y1, Ega::height) && x0 <= x1; ++y) {
        std::uint8_t* shown = px_.data() + std::size_t(y) * Ega::width;
        const int first = ega_draw::first_difference(src[y], shown, x0, x1);
        if (first < 0) continue;
        const int last = ega_draw::last_difference(src[y], shown, first, x1);
        std::memcpy(shown + first, src[y] + first, std::size_t(last - first + 1));
        // The right and bottom edges are exclusive: columns 5 to 9 differing in row 3 give x1 =
        // 10, y1 = 4.
        out = {std::min(out.x0, first), std::min(out.y0, y), std::max(out.x1, last + 1), y + 1};
    }
    return out.x0 < out.x1 ? out : EgaRect{};
}

} // namespace tw
