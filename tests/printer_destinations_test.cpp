// What stands behind LPT1: --printer forms, files, printer devices, no printer,
// and the kernel's printer status turned into the PC's.
#include "host/printer/printer_destinations.h"
#include "host/printer/printer_open.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <linux/lp.h>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {
namespace {

using test::TempDir;

// Runs each kind of printer destination through the same three calls: status() for readiness,
// write() for the bytes and end_job() to close the listing. Destinations come from open_printer(),
// which parses the --printer text, or straight from a make_ function when only the behaviour
// matters. The results are read back from temporary files or the far end of a pseudo-terminal, so
// the tests need no printer. The status conversions are plain functions and are checked by table.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The length comes from the string, so NUL bytes are sent too. A refused write ends it there:
// end_job() is then not called and the result is false.
bool print(PrinterDestination& d, const std::string& text) {
    return d.write(text.data(), unsigned(text.size())) && d.end_job();
}

TEST(PrinterOpen, Forms) {
    const struct Case {
        const char* dest;
        // Tells whether the form is accepted, not whether the printer can be reached:
        // "file:/x/listing" opens without its directory being looked for. A prefix must be in
        // small letters and have something after its colon.
        bool opens;
    } cases[] = {
        {"auto", true},
        {"none", true},
        {"cups:Office", true},
        {"file:/x/listing", true},
        {"device:/dev/usb/lp0", true},
        {"file:relative.txt", true},
        {"cups:", false},
        {"file:", false},
        {"device:", false},
        {"", false},
        {"lpt1", false},
        {"CUPS:Office", false},
        {"Auto", false},
        {"cups", false},
        {"printer:x", false},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.dest);
        std::string error;
        auto d = open_printer(t.dest, error);
        EXPECT_EQ(d != nullptr, t.opens);
        if (t.opens) {
            EXPECT_EQ(error, "");
        } else {
            // A refusal has to name the option and fit on one line.
            EXPECT_NE(error.find("--printer"), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
        }
    }
}

// "none" is a valid choice, so it opens; it then reports no printer and refuses every call.
TEST(PrinterOpen, NoneIsNeverReadyAndTakesNothing) {
    std::string error;
    auto d = open_printer("none", error);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->status(), lpt_absent);
    EXPECT_FALSE(d->write("x", 1));
    EXPECT_FALSE(d->end_job());
}

TEST(PrinterFile, AppendsEachListingUnchanged) {
    TempDir dir("tw-printer");
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir / "listing.txt";
    { std::ofstream(path, std::ios::binary) << "earlier\n"; }
    std::string error;
    auto d = open_printer("file:" + path, error);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->status(), lpt_ready);
    EXPECT_TRUE(d->write("one\n", 4));
    EXPECT_EQ(contents(path), "earlier\none\n"); // unbuffered: there at once
    // 17 counts the form feed: 16 characters of text and the '\f'.
    EXPECT_TRUE(d->write(" PWM       = LFO\f", 17));
    EXPECT_TRUE(d->end_job());
    // The explicit length 4 keeps the NUL and the 0xFF after it; without it the string would end
    // after "\r\n". The second job follows the first with nothing put between them.
    EXPECT_TRUE(print(*d, std::string("\r\n\0\xFF", 4)));
    EXPECT_EQ(contents(path), "earlier\none\n PWM       = LFO\f" + std::string("\r\n\0\xFF", 4));
}

TEST(PrinterFile, ReadyMeansItCanBeOpenedForAppending) {
    TempDir dir("tw-printer");
    ASSERT_FALSE(dir.path().empty());
    const struct Case {
        const char* what;
        std::string path;
        int status;
    } cases[] = {
        {"a new file is created", dir / "new.txt", lpt_ready},
        {"in a directory that is not there", dir / "missing/listing.txt", lpt_absent},
        {"a directory", dir.path(), lpt_absent},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        auto d = make_file_printer(t.path);
        EXPECT_EQ(d->status(), t.status);
        // Printing must succeed exactly when status() said ready, so the two cannot disagree.
        EXPECT_EQ(print(*d, "x\n"), t.status == lpt_ready);
    }
    // Permission bits do not stop root, so mode 0444 would still look ready there and the check is
    // left out.
    if (::geteuid() != 0) { // root may write anywhere
        const std::string ro = dir / "read-only.txt";
        std::ofstream(ro) << "kept\n";
        ::chmod(ro.c_str(), 0444);
        auto d = make_file_printer(ro);
        EXPECT_EQ(d->status(), lpt_absent);
        EXPECT_FALSE(print(*d, "x\n"));
        // The refused listing must leave the old contents whole, neither cut short nor added to.
        EXPECT_EQ(contents(ro), "kept\n");
    }
}

// A plain open of a FIFO for writing waits until somebody reads from it. Nobody does here, so a
// status() that opened it that way would never return.
TEST(PrinterFile, AFifoWithoutReaderIsNotReadyInsteadOfHanging) {
    TempDir dir("tw-printer");
    ASSERT_FALSE(dir.path().empty());
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(make_file_printer(fifo)->status(), lpt_absent);
    EXPECT_EQ(make_device_printer(fifo)->status(), lpt_absent);
}

TEST(PrinterDevice, WithoutAPrinterPortStatusItIsReadyWhenItOpens) {
    TempDir dir("tw-printer");
    ASSERT_FALSE(dir.path().empty());
    const std::string plain = dir / "plain";
    // Made beforehand, because a device destination opens only what already exists.
    std::ofstream(plain) << "";
    const struct Case {
        const char* what;
        std::string path;
        int status;
    } cases[] = {
        {"/dev/null", "/dev/null", lpt_ready},
        {"a regular file", plain, lpt_ready},
        {"a device that is not there", dir / "lp0", lpt_absent},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        std::string error;
        auto d = open_printer("device:" + t.path, error);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->status(), t.status);
        EXPECT_EQ(print(*d, "listing\f"), t.status == lpt_ready);
    }
    // Only the regular file's case writes here, so it holds that one listing and nothing around
    // it.
    EXPECT_EQ(contents(plain), "listing\f");
    EXPECT_FALSE(std::filesystem::exists(dir / "lp0")); // a device is not created
}

// A serial printer or a pseudo-terminal: the line would turn each line feed
// into CR LF; the printer gets the bytes as written.
TEST(PrinterDevice, ATerminalLineGetsTheBytesUnchanged) {
    // The master end plays the printer: whatever the destination writes to the slave comes out of
    // it, after any conversion the line makes.
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::close(slave); // the destination opens it by name
    auto d = make_device_printer(name);
    EXPECT_EQ(d->status(), lpt_ready);
    // Two line feeds: a converting line would deliver two extra carriage returns and the
    // comparison would fail.
    const std::string listing = " VCA       = ENV\n ENV       =   +\n PWM       = LFO\f";
    EXPECT_TRUE(d->write(listing.data(), unsigned(listing.size())));
    std::string got;
    char buf[256];
    // The bytes may come in several pieces. The 5 second limit on each poll turns a missing byte
    // into a failed comparison instead of a hang. All of it has to arrive before end_job() is
    // called.
    while (got.size() < listing.size()) {
        pollfd p = {master, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) break;
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, std::size_t(n));
    }
    EXPECT_TRUE(d->end_job());
    EXPECT_EQ(got, listing);
    ::close(master);
}

// The kernel's status as LPGETSTATUS gives it, by the printer port's lines
// (<linux/lp.h>): BUSY (inverted: set when not busy), ACK (set while not
// acknowledging), PAPER OUT, SELECT, ERROR (set while there is none). A USB
// printer reports only the last three.
TEST(PrinterDevice, KernelStatusBecomesThePcStatus) {
    // Both take the kernel's byte and return the PC's, so one table can hold either.
    const auto parport = lpt_status_from_parport, usb = lpt_status_from_usb;
    const struct Case {
        const char* what;
        int (*pc_status)(int kernel_status);
        // With kernel status 0 on a parallel port, a low BUSY means busy, a low ACK means
        // acknowledging and a low ERROR means an error, which gives lpt_acknowledge |
        // lpt_io_error. USB has no BUSY or ACK to report, so its results always carry lpt_not_busy
        // and never lpt_acknowledge; 0xC7 sets those two bits and the low three to show they are
        // ignored.
        int kernel, pc;
    } cases[] = {
        {"parallel port: idle, selected: ready", parport,
         LP_PBUSY | LP_PACK | LP_PSELECD | LP_PERRORP, lpt_not_busy | lpt_selected},
        {"parallel port: the low three bits are the BIOS's own", parport,
         LP_PBUSY | LP_PACK | LP_PSELECD | LP_PERRORP | 0x07, lpt_not_busy | lpt_selected},
        {"parallel port: busy", parport, LP_PACK | LP_PSELECD | LP_PERRORP, lpt_selected},
        {"parallel port: acknowledging", parport, LP_PBUSY | LP_PSELECD | LP_PERRORP,
         lpt_not_busy | lpt_acknowledge | lpt_selected},
        {"parallel port: out of paper", parport,
         LP_PBUSY | LP_PACK | LP_POUTPA | LP_PSELECD | LP_PERRORP,
         lpt_not_busy | lpt_paper_out | lpt_selected},
        {"parallel port: off line with an error", parport, LP_PBUSY | LP_PACK,
         lpt_not_busy | lpt_io_error},
        {"parallel port: nothing attached, lines low", parport, 0, lpt_acknowledge | lpt_io_error},
        {"USB: selected, no error: ready", usb, LP_PSELECD | LP_PERRORP,
         lpt_not_busy | lpt_selected},
        {"USB: paper empty", usb, LP_POUTPA | LP_PSELECD | LP_PERRORP,
         lpt_not_busy | lpt_paper_out | lpt_selected},
        {"USB: error", usb, LP_PSELECD, lpt_not_busy | lpt_selected | lpt_io_error},
        {"USB: not selected", usb, LP_PERRORP, lpt_not_busy},
        {"USB: reserved bits ignored", usb, 0xC7 | LP_PSELECD | LP_PERRORP,
         lpt_not_busy | lpt_selected},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        // Compared whole, so a stray extra bit fails as well as a missing one.
        EXPECT_EQ(t.pc_status(t.kernel), t.pc);
    }
}

// A CUPS server that cannot be reached: not ready, at once, and no crash.
TEST(PrinterCups, UnreachableServerIsNotReady) {
    TempDir dir("tw-printer");
    ASSERT_FALSE(dir.path().empty());
    // A name in a fresh directory where nothing listens, so the connection fails whatever CUPS the
    // machine runs.
    cups_use_server(dir / "no-such.sock");
    auto queue = make_cups_printer("tw-test");
    // The default printer has to be asked of the server first, so it can fail earlier than a named
    // queue; both must end as absent.
    auto fallback = make_cups_default_printer();
    EXPECT_EQ(queue->status(), lpt_absent);
    EXPECT_EQ(fallback->status(), lpt_absent);
    EXPECT_FALSE(print(*queue, "listing\f"));
    EXPECT_FALSE(print(*fallback, "listing\f"));
    // The server is set for the printers as a whole, not for one object, so it is set again here
    // before other tests use it.
    cups_use_server("");
}

} // namespace
} // namespace tw
