// A private working directory for a fuzz target: made once per process,
// emptied for every input so that what one input saved cannot reach the next.
#pragma once

#include "tests/fuzz/fuzz_pc.h"
#include "tests/support/temp_dir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tw::fuzz {

// Makes a fresh directory under TMPDIR (or /tmp) and changes into it; it is
// removed again when the process ends.
inline const std::string& work_dir() {
    static const test::TempDir dir("tonewright-fuzz");
    static const bool entered = [] {
        if (dir.path().empty()) violated("cannot make a temporary directory");
        if (chdir(dir.path().c_str()) != 0) violated("cannot change into the temporary directory");
        return true;
    }();
    (void)entered;
    return dir.path();
}

// Removes everything in the working directory (files and the directories an
// input may have made), without following links.
inline void empty_work_dir() {
    const std::string& dir = work_dir();
    DIR* d = opendir(dir.c_str());
    if (!d) violated("the temporary directory has gone");
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string path = dir + "/" + name;
        struct stat st {};
        if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            chmod(path.c_str(), 0700);
            rmdir(path.c_str());
        } else {
            unlink(path.c_str());
        }
    }
    closedir(d);
    if (chdir(dir.c_str()) != 0) violated("cannot change into the temporary directory");
}

// Writes `n` bytes into the file `name` of the working directory.
inline void put_file(const char* name, const std::uint8_t* bytes, std::size_t n) {
    std::FILE* f = std::fopen(name, "wb");
    if (!f) violated("cannot write a file into the temporary directory");
    if (n && std::fwrite(bytes, 1, n, f) != n) violated("short write into the temporary directory");
    std::fclose(f);
}

// The whole content of `name`; false when it cannot be read.
inline bool get_file(const char* name, Bytes& out) {
    std::FILE* f = std::fopen(name, "rb");
    if (!f) return false;
    out.clear();
    int ch;
    while ((ch = std::fgetc(f)) != EOF)
        out.push_back(std::uint8_t(ch));
    std::fclose(f);
    return true;
}

} // namespace tw::fuzz
