// What the patch library's commands (import, find, name, tag, favourite,
// delete, diff, bank) share beyond the command front: their lines on
// standard error, whose names and paths may hold anything, and the library
// they work on.
#pragma once

#include "commands/command_args.h"
#include "patchlib/patch_library.h"

#include <memory>
#include <string>

namespace tw {

// "tonewright find: LINE" on standard error, control characters shown
// escaped so that a line stays one line.
void library_tell(const CommandForm& form, const std::string& line);
// "tonewright find: WHAT (see tonewright find --help)" on standard error, as
// library_tell shows it; returns 2.
int library_usage_error(const CommandForm& form, const std::string& what);

// Opens the library of `args` (begin_command chose its file); nullptr after
// the line on standard error (exit 2 then), also when it is to be written
// and opens read-only.
std::unique_ptr<PatchLibrary> open_command_library(const CommandForm& form, const CommandArgs& args,
                                                   PatchLibrary::Access access);

} // namespace tw
