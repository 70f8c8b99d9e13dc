// The built-in 8 x 8 font of the PC's graphics mode: the glyphs of its
// character set as pc/cp437.txt draws them.
#include "pc/cp437_sheet.h"
#include "pc/ega.h"

namespace tw {

const std::uint8_t* font8x8_glyph(unsigned char code) {
    return cp437::character_set.glyph[code].data();
}

} // namespace tw
