/*
 * Writes an EGA page to disk as a palette PNG so that the target name changes only once the
 * picture is complete. write_page_png creates a temporary file, has encode_page fill it through
 * libpng, closes it and renames it over the target; a failure on the way removes the temporary
 * file and leaves the target as it was. libpng reports errors by a long jump, which is confined to
 * encode_page and comes out as a false result with a message.
 */
#include "host/window/png_writer.h"

#include "pc/ega.h"
#include "pc/ega_palette.h"

#include <png.h>

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace tw {
namespace {

constexpr int row_bytes = Ega::width / 2; // two 4-bit pixels a byte

// Where libpng's complaint ends up before it jumps back out of the encoder.
struct PngFailure {
    // A fixed array, so that filling it before the jump allocates nothing; longer messages are
    // cut.
    char message[200];
};

// libpng does not allow its error handler to return, so this one ends in the jump to the setjmp in
// encode_page.
void on_png_error(png_structp png, png_const_charp msg) {
    auto* f = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(f->message, sizeof f->message, "%s", msg ? msg : "libpng error");
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// Encodes one page into `file`. Only plain data lives across the setjmp, so
// libpng's long jump skips no destructor.
bool encode_page(std::FILE* file, const std::uint8_t (*rows)[Ega::width], PngFailure& failure) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning);
    if (!png) {
        std::snprintf(failure.message, sizeof failure.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp gives 0 when first called and 1 when on_png_error jumps back here. png and info are
    // set before it and not reassigned while encoding, so both are still valid for the clean-up.
    if (!info || setjmp(png_jmpbuf(png))) {
        if (!info) std::snprintf(failure.message, sizeof failure.message, "out of memory");
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, Ega::width, Ega::height, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color plte[16];
    for (int i = 0; i < 16; ++i)
        plte[i] = {ega_palette[i].r, ega_palette[i].g, ega_palette[i].b};
    png_set_PLTE(png, info, plte, 16);
    png_write_info(png, info);
    png_byte row[row_bytes];
    for (int y = 0; y < Ega::height; ++y) {
        const std::uint8_t* px = rows[y];
        // The left pixel goes into the high four bits, as PNG orders them: colours 1 and 14 become
        // 0x1E.
        for (int i = 0; i < row_bytes; ++i)
            row[i] = png_byte(((px[2 * i] & 15) << 4) | (px[2 * i + 1] & 15));
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// A fresh name beside `path`, created exclusively so no other file is touched.
int create_temporary(const std::string& path, std::string& temp) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The process id keeps processes apart and the counter keeps threads and repeated attempts
        // apart.
        temp = path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a taken name is worth another attempt; for other errors the caller reads errno.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

bool write_page_png(const Ega& ega, int page, const char* path, std::string& error) {
    if (page != 0 && page != 1) {
        error = "no page " + std::to_string(page);
        return false;
    }
    if (!path || !*path) {
        error = "no file name";
        return false;
    }
    std::string temp;
    const int fd = create_temporary(path, temp);
    if (fd < 0) {
        error = std::string(path) + ": " + std::strerror(errno);
        return false;
    }
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        // The message is built before close and unlink, which may change errno. Without a stream
        // the descriptor still has to be closed by hand.
        error = std::string(path) + ": " + std::strerror(errno);
        close(fd);
        unlink(temp.c_str());
        return false;
    }
    PngFailure failure{};
    bool ok = encode_page(file, ega.page[page], failure);
    if (!ok) error = std::string(path) + ": " + failure.message;
    // Asked before fclose, after which the stream is gone. fclose writes out what is still
    // buffered, so a full disk may show only there.
    const bool write_failed = std::ferror(file) != 0;
    if (std::fclose(file) != 0 || write_failed) {
        if (ok) error = std::string(path) + ": " + std::strerror(errno ? errno : EIO);
        ok = false;
    }
    if (ok && std::rename(temp.c_str(), path) != 0) {
        error = std::string(path) + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok) unlink(temp.c_str());
    return ok;
}

} // namespace tw
