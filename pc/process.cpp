/*
 * Throws the status as a ProgramExit, so destructors run while unwinding.
 */
#include "pc/process.h"

namespace tw {

void exit(int status) {
    throw ProgramExit{status};
}

} // namespace tw
