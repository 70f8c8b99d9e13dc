// The directory search and the read-only open of DOS on a POSIX file system.
// DOS compares names without regard to case and lists only ordinary files
// for attribute 0; here a hidden file is one whose name begins with a full
// stop, and a symbolic link counts as what it points to.
#include "pc/dos_files.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {

namespace {

constexpr std::size_t DOS_NAME_MAX = 12; // eight, a full stop, three

int lower(unsigned char ch) {
    return (ch >= 'A' && ch <= 'Z') ? ch - 'A' + 'a' : ch;
}

DIR* dir_of(const ffblk* rec) {
    return static_cast<DIR*>(rec->dir);
}

void close_search(ffblk* rec) {
    if (rec->dir) closedir(dir_of(rec));
    rec->dir = nullptr;
}

// A regular file, or a link to one; not hidden.
bool ordinary_file(DIR* d, const char* name) {
    if (name[0] == '.') return false;
    struct stat st;
    if (fstatat(dirfd(d), name, &st, 0) != 0) return false;
    return S_ISREG(st.st_mode);
}

// The name as a DOS search record holds it: cut to 12 with '~' last.
void store_name(ffblk* rec, const char* name) {
    const std::size_t n = std::strlen(name);
    if (n <= DOS_NAME_MAX) {
        std::memcpy(rec->ff_name, name, n + 1);
        return;
    }
    std::memcpy(rec->ff_name, name, DOS_NAME_MAX - 1);
    rec->ff_name[DOS_NAME_MAX - 1] = '~';
    rec->ff_name[DOS_NAME_MAX] = '\0';
}

} // namespace

ffblk::~ffblk() {
    close_search(this);
}

bool wildcard_match(const char* pattern, const char* name) {
    const char* star = nullptr; // the last '*' seen, for backtracking
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' ||
                   (*pattern && lower(*pattern) == lower(static_cast<unsigned char>(*name)))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

int findfirst(const char* pattern, ffblk* rec, int attrib) {
    close_search(rec);
    rec->ff_name[0] = '\0';
    rec->attrib = attrib;
    const char* slash = std::strrchr(pattern, '/');
    if (slash) {
        rec->directory.assign(pattern, slash == pattern ? 1 : std::size_t(slash - pattern));
        rec->pattern = slash + 1;
    } else {
        rec->directory.clear();
        rec->pattern = pattern;
    }
    DIR* d = opendir(rec->directory.empty() ? "." : rec->directory.c_str());
    if (!d) return -1;
    rec->dir = d;
    return findnext(rec);
}

int findnext(ffblk* rec) {
    DIR* d = dir_of(rec);
    if (!d) return -1;
    while (const dirent* e = readdir(d)) {
        if (!wildcard_match(rec->pattern.c_str(), e->d_name)) continue;
        if (!ordinary_file(d, e->d_name)) continue;
        store_name(rec, e->d_name);
        return 0;
    }
    close_search(rec);
    return -1;
}

std::FILE* fopen_rb(const char* name) {
    // Non-blocking, so that opening a pipe does not wait for a writer.
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int why = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        close(fd);
        errno = why;
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = fdopen(fd, "rb");
    if (!f) {
        const int why = errno;
        close(fd);
        errno = why;
    }
    return f;
}

} // namespace tw
