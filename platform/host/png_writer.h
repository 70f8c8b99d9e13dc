// Pictures of the EGA pages: a page as a 640 x 350, 16-colour palette PNG,
// and such a picture (or an RGB one) read back into colour numbers.
#pragma once

#include <cstdint>
#include <string>

namespace tw {

// Writes page `page` of the EGA as a 4-bit palette PNG. The picture is
// written under a temporary name in the same directory and renamed, so a
// half-written file never stands under `path`. False with `error` set on
// failure.
bool write_page_png(int page, const char* path, std::string& error);

// Reads a 640 x 350 PNG into EGA colour numbers: a palette picture by its
// colours, an RGB or RGBA one by the nearest EGA colour of every pixel.
bool read_png_page(const char* path, std::uint8_t out[350][640], std::string& error);

} // namespace tw
