// LPT1 and the DOS printer stream, in front of the host's printer destination.
#include "pc/printer.h"

#include "pc/host.h"

#include <cstdarg>
#include <vector>

namespace tw {

static Prn prn;
Prn* stdprn = &prn;

void printer_reset() {
    printer = Printer{};
}

void printer_keep_alive() {
    // A destination used on its own, with no PC switched on (a command's
    // listing, a test): nothing to serve; its own bound still ends the wait.
    if (the_pc.host) the_pc.host->poll();
}

namespace {

int lpt1_status() {
    return printer.dest ? printer.dest->status() : lpt_absent;
}

// One piece of the open job; once a piece was refused the job is lost and
// the rest is not offered.
bool send(const char* bytes, unsigned n) {
    printer.job_open = true;
    if (printer.job_failed) return false;
    if (!printer.dest || !printer.dest->write(bytes, n)) printer.job_failed = true;
    return !printer.job_failed;
}

} // namespace

int biosprint(int cmd, int byte, int port) {
    if (port != 0) return lpt_absent; // the PC has one parallel port
    if (cmd == 0) {
        char b = char(byte);
        send(&b, 1);
    }
    return lpt1_status();
}

int fprintf(Prn*, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return -1;
    }
    std::vector<char> text(std::size_t(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    return send(text.data(), unsigned(n)) ? n : -1;
}

int fflush(Prn*) {
    if (!printer.job_open) return 0;
    bool failed = printer.job_failed;
    PrinterDestination* dest = printer.dest;
    printer.job_open = false;
    printer.job_failed = false;
    // The window shows what was drawn (".....PRINTING...") while the job is handed over.
    pc_host("printer").poll();
    if (!dest) return EOF;
    if (failed) {
        dest->cancel_job();
        return EOF;
    }
    return dest->end_job() ? 0 : EOF;
}

} // namespace tw
