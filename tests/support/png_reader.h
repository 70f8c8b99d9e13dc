// A picture of an EGA page read back: what the tests compare a screen with.
#pragma once

#include <cstdint>
#include <string>

namespace tw {

// Reads a 640 x 350 PNG into EGA colour numbers: a palette picture by its
// colours, an RGB or RGBA one by the nearest EGA colour of every pixel.
bool read_png_page(const char* path, std::uint8_t out[350][640], std::string& error);

} // namespace tw
