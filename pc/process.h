// Program exit as the editor calls it: unwinds to the entry point, which ends
// the process with this status (tests catch it instead).
#pragma once

namespace tw {

struct ProgramExit {
    int status;
};

// Thrown out of a wait when the user closes the window or a signal asks the
// program to end; the entry point then runs the exit sequence as F1 does.
struct ProgramQuit {};

[[noreturn]] void exit(int status);

} // namespace tw
