#include "app/tonewright/devices_program.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace tw {

namespace {

constexpr const char* DEVICES_PROGRAM = "tonewright-devices";

// The folder of this program's file, as the kernel knows it.
std::string own_folder() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    const std::string file(path, std::size_t(n));
    return file.substr(0, file.rfind('/'));
}

} // namespace

int become_devices_program(char** argv) {
    const std::string folder = own_folder();
    int first_error = 0;
    std::string tried;
    for (const std::string& place : {folder, folder + "/" TW_DEVICES_FROM_BIN}) {
        const std::string program = place + "/" + DEVICES_PROGRAM;
        ::execv(program.c_str(), argv);
        // Not there: the next place. There but not startable: that is the fault to name.
        if (!first_error || first_error == ENOENT) first_error = errno, tried = program;
    }
    std::fprintf(stderr, "tonewright: cannot start %s: %s (the installation is not whole)\n",
                 tried.c_str(), std::strerror(first_error));
    return 1;
}

} // namespace tw
