// Stand-ins until the printer port lands.
#include "platform/printer.h"

namespace tw {
Printer printer;
static Prn prn;
Prn* stdprn = &prn;
int biosprint(int, int, int) { return 0; }
int fprintf(Prn*, const char*, ...) { return 0; }
int fflush(Prn*) { return 0; }
} // namespace tw
