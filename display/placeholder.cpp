// Stand-ins until the display code lands; each function moves to its own file.
#include "display/display.h"
#include "platform/pc.h"

namespace tw {
void setup() {}
void intro() {}
void getpatch() {}
void changepatch(int) {}
void adsr(int, int, int, int) {}
} // namespace tw
