// Naming a patch of the library, on the library screen's message line.
#pragma once

#include <string>

namespace tw {

// Edits `name` (shown as it is, up to LIB_NAME_MAX characters of the PC's
// set) until Enter with at least one character (true) or ESC (false). The
// message line is left with the prompt on it.
bool enter_library_name(std::string& name);

} // namespace tw
