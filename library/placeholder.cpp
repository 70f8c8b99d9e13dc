// Stand-ins until the library code lands; each function moves to its own file.
#include "library/library.h"

namespace tw {
int newname() { return 2; }
int writeinst() { return 0; }
int getinst() { return 0; }
int listfiles() { return 1; }
} // namespace tw
