// The printer on the first parallel port: its status byte and the DOS
// printer stream (PRN). Where the bytes go is the host's printer destination.
#pragma once

#include <cstdio>

namespace tw {

class Host;

// The status bits of the PC BIOS printer service (int 17h, AH=2); the low
// three bits are the BIOS's own (bit 0: time-out).
inline constexpr int lpt_not_busy = 0x80;
inline constexpr int lpt_acknowledge = 0x40;
inline constexpr int lpt_paper_out = 0x20;
inline constexpr int lpt_selected = 0x10;
inline constexpr int lpt_io_error = 0x08;

// Its status bytes: ready (no error); switched off line (deselected, the
// queue stopped); the floating lines of a port with nothing attached.
inline constexpr int lpt_ready = lpt_not_busy | lpt_selected;
inline constexpr int lpt_offline = lpt_io_error;
inline constexpr int lpt_absent = lpt_paper_out | lpt_selected;

struct PrinterDestination {
    virtual ~PrinterDestination() = default;
    virtual int status() = 0;                              // lpt_ready when ready
    virtual bool write(const char* bytes, unsigned n) = 0; // false when the bytes were refused
    virtual bool end_job() { return true; } // the listing is complete; false: refused
    virtual void cancel_job() {}            // the listing broke off: drop it
};

// For a destination whose printer keeps it waiting: serves the window, the
// keys (they stay in the keyboard buffer) and the signals, without sleeping.
// Throws ProgramQuit when the window was closed or a signal asks the program
// to end, so that no printer can hold the program up.
void printer_keep_alive();

struct Printer {
    Printer(Host& host, PrinterDestination* dest) : host(host), dest(dest) {}
    int status() const { return dest ? dest->status() : lpt_absent; }
    // One piece of the open job; once a piece was refused the job is lost
    // and the rest is not offered.
    bool send(const char* bytes, unsigned n);
    int flush(); // hands the finished listing over; EOF when it was refused

    Host& host;                         // whose window shows the listing being handed over
    PrinterDestination* dest = nullptr; // nullptr: no printer
    bool job_open = false;              // bytes went to the destination since the last flush
    bool job_failed = false;            // a write of the open job was refused
};

// The PC program's names, on LPT1 of the PC switched on.

struct Prn {};
extern Prn* stdprn; // the DOS printer stream

// Command 2 reads the status of port 0 (LPT1), whatever the byte; command 0
// prints the byte and command 1 (initialise) only reads the status.
int biosprint(int cmd, int byte, int port);
using ::fprintf;
// Unbuffered: each call's bytes go to the destination at once. Negative when
// refused; after a refusal the rest of that job is refused too.
int fprintf(Prn* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
using ::fflush;
int fflush(Prn* stream); // hands the finished listing over; EOF when it was refused

} // namespace tw
