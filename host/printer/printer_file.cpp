// --printer file:PATH: the listing's bytes appended to a file, unchanged.
#include "host/printer/printer_destinations.h"
#include "host/printer/printer_fd.h"

#include <fcntl.h>

namespace tw {

namespace {

// Ready whenever the file can be opened for appending (which creates it).
class FilePrinter : public PathPrinter {
  public:
    explicit FilePrinter(std::string path) : PathPrinter(std::move(path), O_APPEND | O_CREAT) {}
    ~FilePrinter() override { close_fd(fd_); }

    bool end_job() override { return close_fd(fd_); }
    void cancel_job() override { close_fd(fd_); }

  private:
    int status_of(int) override { return lpt_ready; }
};

} // namespace

std::unique_ptr<PrinterDestination> make_file_printer(const std::string& path) {
    return std::make_unique<FilePrinter>(path);
}

} // namespace tw
