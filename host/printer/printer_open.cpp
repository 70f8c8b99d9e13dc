// --printer DEST: which destination stands behind LPT1.
#include "host/printer/printer_open.h"

#include "host/printer/printer_destinations.h"

namespace tw {

namespace {

constexpr const char* forms = "auto, none, cups:QUEUE, file:PATH or device:PATH";

// The rest of `dest` after `scheme`, when it starts with it.
bool after_scheme(const std::string& dest, const char* scheme, std::string& rest) {
    std::string s(scheme);
    // A dest shorter than the scheme compares unequal, so "cup" is no match and does not throw;
    // `rest` is set only on a match.
    if (dest.compare(0, s.size(), s) != 0) return false;
    // Everything after the first colon is kept, further colons included: "file:a:b" gives "a:b".
    rest = dest.substr(s.size());
    return true;
}

} // namespace

std::unique_ptr<PrinterDestination> open_printer(const std::string& dest, std::string& error) {
    std::string rest;
    if (dest == "auto") return make_cups_default_printer();
    if (dest == "none") return make_no_printer();
    if (after_scheme(dest, "cups:", rest)) {
        // An empty queue name has to stop here, because CupsPrinter takes one to mean the server's
        // default queue, which is what "auto" asks for.
        if (!rest.empty()) return make_cups_printer(rest);
        error = "--printer cups: needs a queue name, as in cups:QUEUE (lpstat -p lists the queues)";
        return nullptr;
    }
    if (after_scheme(dest, "file:", rest)) {
        if (!rest.empty()) return make_file_printer(rest);
        error = "--printer file: needs a path, as in file:listing.txt";
        return nullptr;
    }
    if (after_scheme(dest, "device:", rest)) {
        if (!rest.empty()) return make_device_printer(rest);
        error = "--printer device: needs a device path, as in device:/dev/usb/lp0";
        return nullptr;
    }
    // Also reached by near misses such as "autox", since "auto" and "none" must match whole.
    error = "--printer '" + dest + "' is not a printer destination: use " + forms;
    return nullptr;
}

} // namespace tw
