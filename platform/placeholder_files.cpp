// Stand-ins until the directory search lands.
#include "platform/dos_files.h"

namespace tw {
int findfirst(const char*, ffblk*, int) { return -1; }
int findnext(ffblk*) { return -1; }
} // namespace tw
