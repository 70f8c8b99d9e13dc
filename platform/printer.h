// The printer on the first parallel port: its status byte and the DOS
// printer stream (PRN). Where the bytes go is the host's printer destination.
#pragma once

#include <cstdio>

namespace tw {

struct PrinterDestination {
    virtual ~PrinterDestination() = default;
    virtual int status() = 0;                               // 0x90 when ready
    virtual bool write(const char* bytes, unsigned n) = 0;  // false when the bytes were refused
    virtual bool end_job() { return true; }                 // the listing is complete
};

struct Printer {
    PrinterDestination* dest = nullptr; // nullptr: no printer
};

extern Printer printer; // LPT1

struct Prn {};
extern Prn* stdprn; // the DOS printer stream

int biosprint(int cmd, int byte, int port);
using ::fprintf;
int fprintf(Prn* stream, const char* format, ...);
using ::fflush;
int fflush(Prn* stream); // hands the finished listing over; EOF when it was refused

} // namespace tw
