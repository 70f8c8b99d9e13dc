// Patch files: opening one for loading, and saying that one failed.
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

// A patch file's failure said on the message line with a beep ("Error
// Opening File - Hit Any Key"), until a key is pressed. The key is not taken:
// it stays waiting and becomes the main loop's next command.
void report_file_error(const char* message);

} // namespace tw
