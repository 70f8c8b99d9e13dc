// A patch file's name as the editor saves and loads it: one ending in .jno,
// in any case, since the PC's file names know no case (Strings.JNO is a
// patch file too).
#pragma once

#include <cctype>
#include <filesystem>
#include <string>

namespace tw {

// The extension of the path's last name, in lower case: ".jno" for
// "Strings.JNO"; "" for a name without one, a hidden file's (".jno") among
// them.
inline std::string lower_extension(const std::filesystem::path& path) {
    std::string e = path.extension().string();
    for (char& ch : e)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return e;
}

// A name of the path only: a folder named x.jno has such a name too.
inline bool is_patch_file_name(const std::filesystem::path& name) {
    return lower_extension(name) == ".jno";
}

} // namespace tw
