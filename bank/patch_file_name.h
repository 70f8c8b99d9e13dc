// A patch file's name as the editor saves and loads it: one ending in .jno,
// in any case, since the PC's file names know no case (Strings.JNO is a
// patch file too).
#pragma once

#include <cctype>
#include <string>

namespace tw {

inline bool is_patch_file_name(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& ch : tail)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return tail == ".jno";
}

} // namespace tw
