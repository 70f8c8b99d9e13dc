/*
 * Saves the visible page under a time-stamped name and returns the line to show the user.
 * claim_screenshot_path reserves the name by creating an empty file, which write_page_png then
 * replaces with the finished picture.
 */
#include "host/window/screenshot.h"

#include "host/window/png_writer.h"
#include "pc/ega.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tw {

namespace {
constexpr int max_same_second = 1000; // pictures within one second before giving up
}

std::string claim_screenshot_path(const std::string& dir, std::time_t when, std::string& error) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string base = (dir.empty() ? std::string(".") : dir) + "/tonewright-" + stamp;
    for (int n = 1; n <= max_same_second; ++n) {
        std::string path = base + (n == 1 ? "" : "-" + std::to_string(n)) + ".png";
        // O_EXCL tests and creates in one step, so two programs cannot claim the same name.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Other errors, such as a missing directory, would meet the next number too.
        if (errno != EEXIST) {
            error = path + ": " + std::strerror(errno);
            return {};
        }
    }
    error = base + ".png: too many pictures within one second";
    return {};
}

std::string save_screenshot(const Ega& ega, const std::string& dir, std::time_t when) {
    std::string error;
    std::string path = claim_screenshot_path(dir, when, error);
    if (path.empty()) return "tonewright: screen not saved: " + error;
    if (!write_page_png(ega, ega.visual == 1 ? 1 : 0, path.c_str(), error)) {
        // The claimed file is still empty here and would otherwise stay behind as a broken
        // picture.
        std::remove(path.c_str());
        return "tonewright: screen not saved: " + error;
    }
    return "tonewright: screen saved as " + path;
}

} // namespace tw
