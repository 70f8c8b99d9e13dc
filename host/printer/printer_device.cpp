// --printer device:PATH: a printer device (/dev/lp0, /dev/usb/lp0, a serial
// line), its status as the kernel reports it, the bytes written to it.
#include "host/printer/printer_destinations.h"
#include "host/printer/printer_fd.h"

#include <cerrno>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace tw {

// The kernel gives the port's lines at the bits where the BIOS reports them.
static_assert(LP_PBUSY == lpt_not_busy && LP_PACK == lpt_acknowledge &&
              LP_POUTPA == lpt_paper_out && LP_PSELECD == lpt_selected &&
              LP_PERRORP == lpt_io_error);

// The parallel port's status register holds BUSY inverted by the hardware and
// ERROR and ACK active low; the BIOS hands ERROR and ACK over inverted and
// keeps the low three bits for its own time-out flag.
int lpt_status_from_parport(int kernel_status) {
    return (kernel_status ^ (LP_PACK | LP_PERRORP)) &
           (lpt_not_busy | lpt_acknowledge | lpt_paper_out | lpt_selected | lpt_io_error);
}

// A USB printer reports only the 1284 bits PAPER EMPTY, SELECT and NOT ERROR;
// it has no busy line (USB flow control takes its place), so it always
// counts as not busy.
int lpt_status_from_usb(int kernel_status) {
    return lpt_not_busy |
           ((kernel_status ^ LP_PERRORP) & (lpt_paper_out | lpt_selected | lpt_io_error));
}

namespace {

constexpr unsigned usb_major = 180; // the kernel's USB character devices, usblp among them

int device_status(int fd) {
    int raw = 0;
    if (::ioctl(fd, LPGETSTATUS, &raw) < 0) {
        // Not a printer port (a serial line, a pseudo-terminal, a plain file):
        // it takes bytes whenever it can be opened.
        if (errno == ENOTTY || errno == EINVAL) return lpt_ready;
        return lpt_offline;
    }
    struct stat st = {};
    if (::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && ::major(st.st_rdev) == usb_major)
        return lpt_status_from_usb(raw);
    return lpt_status_from_parport(raw);
}

// A terminal line would turn each line feed into CR LF: the printer gets the
// bytes as they are.
void raw_output(int fd) {
    struct termios t = {};
    if (!::isatty(fd) || ::tcgetattr(fd, &t) != 0) return;
    t.c_oflag &= ~tcflag_t(OPOST);
    ::tcsetattr(fd, TCSANOW, &t);
}

class DevicePrinter : public PathPrinter {
  public:
    explicit DevicePrinter(std::string path) : PathPrinter(std::move(path), 0) {}
    ~DevicePrinter() override { discard_fd(fd_); }

    // A serial line held by XOFF, or slower than the listing, still holds bytes.
    bool end_job() override {
        if (drain(fd_)) return close_fd(fd_);
        discard_fd(fd_);
        return false;
    }
    void cancel_job() override { discard_fd(fd_); }

  private:
    int status_of(int fd) override { return device_status(fd); }
    void opened_for_job(int fd) override { raw_output(fd); }
};

} // namespace

std::unique_ptr<PrinterDestination> make_device_printer(const std::string& path) {
    return std::make_unique<DevicePrinter>(path);
}

} // namespace tw
