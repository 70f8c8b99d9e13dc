// Opening a patch file for loading.
#pragma once

#include <cstdio>
#include <string>

namespace tw {

// Opens the ordinary file `name` for reading. A name that is not there as
// typed is looked up again in its directory without regard to the case of
// its last component (a file that another program named "Piano1.JNO"), unless
// the name holds a wildcard. nullptr when neither opens. `opened`, when
// given, receives the name of the file that opened.
std::FILE* open_patch(const char* name, std::string* opened = nullptr);

} // namespace tw
