// LPT1 and the DOS printer stream, in front of the host's printer destination.
#include "pc/printer.h"

#include "pc/host.h"
#include "pc/machine.h"

#include <cstdarg>
#include <vector>

namespace tw {

static Prn prn;
Prn* stdprn = &prn;

void printer_keep_alive() {
    // A destination used on its own, with no PC switched on (a command's
    // listing, a test): nothing to serve; its own bound still ends the wait.
    if (Pc* pc = bound_pc_if_on()) pc->host.poll();
}

bool Printer::send(const char* bytes, unsigned n) {
    job_open = true;
    if (job_failed) return false;
    if (!dest || !dest->write(bytes, n)) job_failed = true;
    return !job_failed;
}

int Printer::flush() {
    if (!job_open) return 0;
    bool failed = job_failed;
    job_open = false;
    job_failed = false;
    // The window shows what was drawn (".....PRINTING...") while the job is handed over.
    host.poll();
    if (!dest) return EOF;
    if (failed) {
        dest->cancel_job();
        return EOF;
    }
    return dest->end_job() ? 0 : EOF;
}

namespace {
Printer& lpt1() {
    return bound_pc("printer").printer;
}
} // namespace

int biosprint(int cmd, int byte, int port) {
    if (port != 0) return lpt_absent; // the PC has one parallel port
    Printer& printer = lpt1();
    if (cmd == 0) {
        char b = char(byte);
        printer.send(&b, 1);
    }
    return printer.status();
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
    return lpt1().send(text.data(), unsigned(n)) ? n : -1;
}

int fflush(Prn*) {
    return lpt1().flush();
}

} // namespace tw
