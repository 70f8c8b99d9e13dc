// --printer file:PATH: the listing's bytes appended to a file, unchanged.
#include "host/printer/printer_destinations.h"
#include "host/printer/printer_fd.h"

#include <fcntl.h>

namespace tw {

namespace {

class FilePrinter : public PrinterDestination {
  public:
    explicit FilePrinter(std::string path) : path_(std::move(path)) {}
    ~FilePrinter() override { close_fd(fd_); }

    // Ready when the file can be opened for appending (which creates it).
    int status() override {
        if (fd_ >= 0) return lpt_ready;
        int fd = open_append();
        if (fd < 0) return lpt_absent;
        close_fd(fd);
        return lpt_ready;
    }

    bool write(const char* bytes, unsigned n) override {
        if (fd_ < 0) fd_ = open_append();
        return fd_ >= 0 && print_all(fd_, bytes, n);
    }

    bool end_job() override { return close_fd(fd_); }
    void cancel_job() override { close_fd(fd_); }

  private:
    int open_append() const { return open_for_printing(path_.c_str(), O_APPEND | O_CREAT); }

    std::string path_;
    int fd_ = -1; // open from the first write of a job to its end
};

} // namespace

std::unique_ptr<PrinterDestination> make_file_printer(const std::string& path) {
    return std::make_unique<FilePrinter>(path);
}

} // namespace tw
