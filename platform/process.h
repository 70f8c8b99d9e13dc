// Program exit as the editor calls it: unwinds to the entry point, which ends
// the process with this status (tests catch it instead).
#pragma once

namespace tw {

struct ProgramExit {
    int status;
};

[[noreturn]] void exit(int status);

} // namespace tw
