// Stand-in until the printer destinations land.
#include "platform/host/printer_open.h"

namespace tw {
std::unique_ptr<PrinterDestination> open_printer(const std::string&, std::string&) { return nullptr; }
} // namespace tw
