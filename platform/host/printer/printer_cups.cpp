// --printer cups:QUEUE and auto: a CUPS queue. The listing is collected and
// submitted as one plain-text job when it ends, so CUPS makes pages of it for
// whatever printer the queue drives, and the form feed ejects a page.
#include "platform/host/printer/printer_destinations.h"

#include <cups/cups.h>

namespace tw {

namespace {

// printer-state values of IPP (RFC 8011).
constexpr int ipp_printer_stopped = 5;

// The queue's readiness: it exists, accepts jobs and is not stopped.
int queue_status(const std::string& queue) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", queue.c_str());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const wanted[] = {"printer-state", "printer-is-accepting-jobs"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr,
                  wanted);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!response) return lpt_absent; // no server
    int status = lpt_absent;          // no such queue
    if (ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING) {
        ipp_attribute_t* state = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM);
        ipp_attribute_t* accepting =
            ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
        bool ready = state && ippGetInteger(state, 0) != ipp_printer_stopped && accepting &&
                     ippGetBoolean(accepting, 0);
        status = ready ? lpt_ready : lpt_offline;
    }
    ippDelete(response);
    return status;
}

bool submit(const std::string& queue, const std::string& text) {
    http_t* http = CUPS_HTTP_DEFAULT;
    int job = cupsCreateJob(http, queue.c_str(), "TONEWRIGHT patch listing", 0, nullptr);
    if (job <= 0) return false;
    bool sent = cupsStartDocument(http, queue.c_str(), job, "listing", CUPS_FORMAT_TEXT, 1) ==
                    HTTP_STATUS_CONTINUE &&
                cupsWriteRequestData(http, text.data(), text.size()) == HTTP_STATUS_CONTINUE;
    bool finished = cupsFinishDocument(http, queue.c_str()) == IPP_STATUS_OK;
    if (sent && finished) return true;
    cupsCancelJob2(http, queue.c_str(), job, 0);
    return false;
}

class CupsPrinter : public PrinterDestination {
  public:
    // An empty queue: ask the server for its default at each status read.
    explicit CupsPrinter(std::string queue)
        : queue_(std::move(queue)), follow_default_(queue_.empty()) {}

    int status() override {
        if (follow_default_) {
            const char* d = cupsGetDefault2(CUPS_HTTP_DEFAULT);
            queue_ = d ? d : "";
        }
        return queue_.empty() ? lpt_absent : queue_status(queue_);
    }

    bool write(const char* bytes, unsigned n) override {
        if (queue_.empty()) return false;
        job_.append(bytes, n);
        return true;
    }

    bool end_job() override {
        std::string text;
        text.swap(job_);
        return !queue_.empty() && submit(queue_, text);
    }

    void cancel_job() override { job_.clear(); }

  private:
    std::string queue_;
    bool follow_default_;
    std::string job_; // the listing so far
};

} // namespace

std::unique_ptr<PrinterDestination> make_cups_printer(const std::string& queue) {
    return std::make_unique<CupsPrinter>(queue);
}

std::unique_ptr<PrinterDestination> make_cups_default_printer() {
    return std::make_unique<CupsPrinter>(std::string());
}

void cups_use_server(const std::string& server) {
    cupsSetServer(server.empty() ? nullptr : server.c_str());
}

} // namespace tw
