#include "tests/support/png_reader.h"

#include "pc/ega.h"
#include "pc/ega_palette.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace tw {

bool read_png_page(const char* path, std::uint8_t out[350][640], std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) {
        error = std::string(path) + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    if (image.width != unsigned(Ega::width) || image.height != unsigned(Ega::height)) {
        error = std::string(path) + ": " + std::to_string(image.width) + " x " +
                std::to_string(image.height) + " pixels, not 640 x 350";
        png_image_free(&image);
        return false;
    }
    // Every kind of PNG (palette, grey, RGB, with alpha or 16-bit) comes out
    // as 8-bit RGBA; the alpha is not looked at, as a screen has none.
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        error = std::string(path) + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    for (int y = 0; y < Ega::height; ++y)
        for (int x = 0; x < Ega::width; ++x) {
            const png_byte* p = &rgba[(std::size_t(y) * Ega::width + x) * 4];
            out[y][x] = std::uint8_t(nearest_ega_color(p[0], p[1], p[2]));
        }
    return true;
}

} // namespace tw
