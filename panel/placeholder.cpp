// Stand-ins until the panel code lands; each function moves to its own file.
#include "panel/panel.h"

namespace tw {
void ranpatch() {}
int printpatch() { return 0; }
} // namespace tw
