#include "pc/safe_write.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {

SafeWrite safe_write_faults;

void safe_write_reset() {
    safe_write_faults.fail_at = SaveStep::none;
}

namespace {

constexpr int TEMP_ATTEMPTS = 100; // names tried before the open counts as failed

bool injected(SaveStep step) {
    if (safe_write_faults.fail_at != step) return false;
    errno = EIO;
    return true;
}

// The directory part of `path` with its trailing '/', "" for the current directory.
std::string directory_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a save must replace: a symbolic link stands for its target, also
// one that is not there yet (a dangling link gets its file where it points,
// so the link is kept). A chain longer than the kernel follows is left as it
// is: the save then finds no file to replace and is refused.
std::string target_of(const char* path) {
    constexpr int max_links = 40; // as the kernel's ELOOP limit
    std::string p = path;
    for (int hop = 0; hop < max_links; ++hop) {
        struct stat st {};
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        char resolved[PATH_MAX];
        if (realpath(p.c_str(), resolved)) return resolved;
        const ssize_t n = readlink(p.c_str(), resolved, sizeof resolved - 1);
        if (n <= 0) return p;
        resolved[n] = '\0';
        p = resolved[0] == '/' ? std::string(resolved) : directory_of(p) + resolved;
    }
    return p;
}

std::string base_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new file beside `target`, created exclusively so that nothing else is
// overwritten; mode 0666 less the umask, as fopen would create it. The name
// begins with a full stop, so the patch listing never shows it.
int create_temp(const std::string& target, std::string& temp) {
    static unsigned serial = 0;
    for (int attempt = 0; attempt < TEMP_ATTEMPTS; ++attempt) {
        temp = directory_of(target) + "." + base_of(target) + ".tw" + std::to_string(getpid()) +
               "-" + std::to_string(serial++);
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool write_all(std::FILE* f, const unsigned char* bytes, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k)
        if (std::fputc(bytes[k], f) == EOF) return false;
    return !injected(SaveStep::write);
}

bool flush_to_disk(std::FILE* f) {
    if (std::fflush(f) != 0 || fsync(fileno(f)) != 0) return false;
    return !injected(SaveStep::flush);
}

// The rename itself is on disk once the directory is; a failure here leaves
// the new content in place, so it is not reported.
void sync_directory(const std::string& target) {
    const std::string dir = directory_of(target);
    const int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// The new file gets the old one's owner and group where this process may
// give them (root may; an owner may pass a file to a group it belongs to),
// then its permission bits; a change of owner would clear set-id bits.
void keep_owner_and_mode(int fd, const struct stat& old) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, uid_t(-1), old.st_gid) != 0) {
        // Neither is ours to give: the file belongs to the one who saved it.
    }
    fchmod(fd, old.st_mode & 07777);
}

// Writes, flushes and closes the temporary file; the stream is closed in every case.
bool fill_temp(int fd, const unsigned char* bytes, std::size_t n) {
    std::FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        return false;
    }
    const bool written = write_all(f, bytes, n) && flush_to_disk(f);
    const bool closed = std::fclose(f) == 0 && !injected(SaveStep::close);
    return written && closed;
}

// The process id in a temporary name of ours for `base`
// (".BASE.tw<pid>-<n>"), or 0 when the name is not one.
long temp_owner(const char* name, const std::string& base) {
    const std::string prefix = "." + base + ".tw";
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) return 0;
    const char* p = name + prefix.size();
    char* end = nullptr;
    long pid = std::strtol(p, &end, 10);
    if (end == p || *end != '-' || pid <= 0) return 0;
    for (const char* q = end + 1; *q; ++q)
        if (*q < '0' || *q > '9') return 0;
    return end[1] ? pid : 0;
}

// A save that was killed between creating its temporary file and the rename
// leaves that file behind. Once its process is gone it is nobody's: remove
// it, so that such files do not pile up beside the patch.
void remove_stale_temps(const std::string& target) {
    const std::string dir = directory_of(target);
    const std::string base = base_of(target);
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return;
    while (const dirent* e = readdir(d)) {
        const long pid = temp_owner(e->d_name, base);
        if (pid > 0 && kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            unlink((dir + e->d_name).c_str());
    }
    closedir(d);
}

} // namespace

bool mode_allows_writing(unsigned mode) {
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

bool may_replace(const char* path) {
    struct stat st {};
    if (stat(path, &st) != 0) return errno == ENOENT;
    return mode_allows_writing(st.st_mode) && faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
}

// The target of a save to `path` may be replaced (or made): `old` and
// `exists` say what is there.
static bool replaceable(const std::string& target, struct stat& old, bool& exists) {
    exists = stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        errno = 0;
        return false;
    }
    if (exists && old.st_nlink > 1) {
        // A new file under this name would leave the other names with the
        // old content: the links would silently part.
        errno = EMLINK;
        return false;
    }
    errno = 0;
    return may_replace(target.c_str());
}

bool save_possible(const char* path) {
    const std::string target = target_of(path);
    struct stat old {};
    bool exists = false;
    if (!replaceable(target, old, exists)) return false;
    std::string temp;
    const int fd = create_temp(target, temp);
    if (fd < 0) return false;
    close(fd);
    unlink(temp.c_str());
    return true;
}

bool safe_write(const char* path, const unsigned char* bytes, std::size_t n) {
    const std::string target = target_of(path);
    struct stat old {};
    bool exists = false;
    if (!replaceable(target, old, exists)) return false;

    std::string temp;
    const int fd = injected(SaveStep::open) ? -1 : create_temp(target, temp);
    if (fd < 0) return false;
    if (exists) keep_owner_and_mode(fd, old);

    if (!fill_temp(fd, bytes, n) || injected(SaveStep::rename) ||
        std::rename(temp.c_str(), target.c_str()) != 0) {
        const int why = errno;
        unlink(temp.c_str());
        errno = why;
        return false;
    }
    sync_directory(target);
    remove_stale_temps(target);
    return true;
}

} // namespace tw
