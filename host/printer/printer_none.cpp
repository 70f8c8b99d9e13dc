// --printer none: LPT1 with nothing attached, never ready.
#include "host/printer/printer_destinations.h"

namespace tw {

namespace {

class NoPrinter : public PrinterDestination {
  public:
    int status() override { return lpt_absent; }
    bool write(const char*, unsigned) override { return false; }
    bool end_job() override { return false; }
};

} // namespace

std::unique_ptr<PrinterDestination> make_no_printer() {
    return std::make_unique<NoPrinter>();
}

} // namespace tw
