// Pictures of the EGA pages: a page as a 640 x 350, 16-colour palette PNG.
#pragma once

#include <cstdint>
#include <string>

namespace tw {

struct Ega;

// Writes page `page` of the EGA as a 4-bit palette PNG. The picture is
// written under a temporary name in the same directory and renamed, so a
// half-written file never stands under `path`. False with `error` set on
// failure.
bool write_page_png(const Ega& ega, int page, const char* path, std::string& error);

} // namespace tw
