#include "library/open_patch.h"

#include "core/helpers.h"
#include "pc/pc.h"

#include <cerrno>
#include <string>

namespace tw {

namespace {

bool has_wildcard(const char* name) {
    return std::strpbrk(name, "*?") != nullptr;
}

// The name of a file in the directory of `name` equal to it without regard
// to case, with that directory in front; "" when there is none.
std::string found_ignoring_case(const char* name) {
    ffblk found;
    if (findfirst(name, &found, 0) != 0) return {};
    const char* slash = std::strrchr(name, '/');
    std::string path(name, slash ? std::size_t(slash - name + 1) : 0);
    return path + found.ff_name;
}

} // namespace

std::FILE* open_patch(const char* name, std::string* opened) {
    std::FILE* f = fopen_rb(name);
    if (f && opened) *opened = name;
    if (f || errno != ENOENT || has_wildcard(name)) return f;
    const std::string other = found_ignoring_case(name);
    if (other.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    f = fopen_rb(other.c_str());
    if (f && opened) *opened = other;
    return f;
}

void report_file_error(const char* message) {
    bar(230, 235, 525, 248);
    outtextxy(250, 240, message);
    beep();
    while (!kbhit())
        continue;
    bar(230, 235, 525, 248);
}

} // namespace tw
