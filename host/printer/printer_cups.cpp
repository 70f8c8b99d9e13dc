// --printer cups:QUEUE and auto: a CUPS queue. The listing is collected and
// submitted as one plain-text job when it ends, so CUPS makes pages of it for
// whatever printer the queue drives, and the form feed ejects a page.
//
// A server can accept the connection and then never answer; libcups would
// wait a minute for each request. Each exchange with the server therefore
// runs on a thread of its own while the editor's thread serves the window and
// the signals; a server that leaves a request unanswered for CUPS_ANSWER_MS
// counts as a printer that refused.
#include "host/printer/printer_destinations.h"

#include <cups/cups.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tw {

namespace {

constexpr int CUPS_ANSWER_MS = 5000; // a request unanswered this long: the printer refused
constexpr int CUPS_SLICE_MS = 20;    // between the editor's looks at the exchange

// printer-state values of IPP (RFC 8011).
constexpr int ipp_printer_stopped = 5;

// The server cups_use_server() named; libcups keeps its server per thread.
std::mutex server_mutex;
std::string server_override;

// One exchange with the server, shared by the editor's thread and the
// thread that makes the requests.
class Exchange {
  public:
    // Runs `requests` on a thread of its own with a fresh connection.
    explicit Exchange(std::function<void(http_t*, Exchange&)> requests)
        : thread_([this, r = std::move(requests)] { run(r); }) {}
    // Ends the exchange where it is: the connection is shut, so that a
    // request waiting for its answer returns at once.
    ~Exchange() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            cancelled_ = true;
            connect_cancel_ = 1;
            if (http_) httpShutdown(http_);
        }
        thread_.join();
    }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    // Serves the window until the requests are done (true), or until the
    // server has left one unanswered for CUPS_ANSWER_MS (false). Throws
    // ProgramQuit when the program is to end meanwhile.
    bool finish() {
        using Clock = std::chrono::steady_clock;
        unsigned seen = answers_;
        Clock::time_point give_up = Clock::now() + std::chrono::milliseconds(CUPS_ANSWER_MS);
        std::unique_lock<std::mutex> lock(mutex_);
        while (!done_) {
            if (answers_ != seen) {
                seen = answers_;
                give_up = Clock::now() + std::chrono::milliseconds(CUPS_ANSWER_MS);
            }
            if (Clock::now() >= give_up) return false;
            changed_.wait_for(lock, std::chrono::milliseconds(CUPS_SLICE_MS));
            lock.unlock();
            printer_keep_alive();
            lock.lock();
        }
        return true;
    }

    // Called by the requests after each answer.
    void answered() { ++answers_; }
    bool cancelled() const { return cancelled_; }

  private:
    static int keep_waiting(http_t*, void* self) {
        return !static_cast<Exchange*>(self)->cancelled_;
    }

    http_t* connect() {
        {
            std::lock_guard<std::mutex> lock(server_mutex);
            cupsSetServer(server_override.empty() ? nullptr : server_override.c_str());
        }
        http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(),
                                    1, CUPS_ANSWER_MS, &connect_cancel_);
        if (!http) return nullptr;
        httpSetTimeout(http, 1.0, &Exchange::keep_waiting, this);
        std::lock_guard<std::mutex> lock(mutex_);
        if (cancelled_) {
            httpClose(http);
            return nullptr;
        }
        http_ = http;
        return http;
    }

    void run(const std::function<void(http_t*, Exchange&)>& requests) {
        if (http_t* http = connect()) {
            requests(http, *this);
            std::lock_guard<std::mutex> lock(mutex_);
            http_ = nullptr;
            httpClose(http);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    http_t* http_ = nullptr; // the connection while it is open
    bool done_ = false;
    std::atomic<bool> cancelled_{false};
    std::atomic<unsigned> answers_{0};
    int connect_cancel_ = 0; // libcups looks at it while connecting
    std::thread thread_;     // last: it starts once the rest is set up
};

std::string printer_uri(const std::string& queue) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", queue.c_str());
    return uri;
}

// The queue's readiness: it exists, accepts jobs and is not stopped.
int queue_status(http_t* http, const std::string& queue) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printer_uri(queue).c_str());
    static const char* const wanted[] = {"printer-state", "printer-is-accepting-jobs"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr,
                  wanted);
    ipp_t* response = cupsDoRequest(http, request, "/");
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

// A Create-Job request of its own: cupsCreateJob would first look the queue
// up among the destinations, a chain of requests (and a network browse) that
// a silent server drags out for minutes.
int create_job(http_t* http, const std::string& queue) {
    ipp_t* request = ippNewRequest(IPP_OP_CREATE_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printer_uri(queue).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                 "TONEWRIGHT patch listing");
    ipp_t* response = cupsDoRequest(http, request, ("/printers/" + queue).c_str());
    if (!response) return 0;
    int job = 0;
    if (ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING)
        if (ipp_attribute_t* id = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER))
            job = ippGetInteger(id, 0);
    ippDelete(response);
    return job;
}

bool submit(http_t* http, Exchange& x, const std::string& queue, const std::string& text) {
    int job = create_job(http, queue);
    if (job <= 0) return false;
    x.answered();
    bool sent = cupsStartDocument(http, queue.c_str(), job, "listing", CUPS_FORMAT_TEXT, 1) ==
                    HTTP_STATUS_CONTINUE &&
                cupsWriteRequestData(http, text.data(), text.size()) == HTTP_STATUS_CONTINUE;
    x.answered();
    bool finished = cupsFinishDocument(http, queue.c_str()) == IPP_STATUS_OK;
    x.answered();
    if (sent && finished) return true;
    if (!x.cancelled()) cupsCancelJob2(http, queue.c_str(), job, 0);
    return false;
}

class CupsPrinter : public PrinterDestination {
  public:
    // An empty queue: ask the server for its default at each status read.
    explicit CupsPrinter(std::string queue)
        : queue_(std::move(queue)), follow_default_(queue_.empty()) {}

    // No connection: lpt_absent; no answer in time: lpt_offline.
    int status() override {
        std::string queue = follow_default_ ? std::string() : queue_;
        int status = lpt_absent; // no server to ask
        bool answered = false;
        {
            Exchange x([&](http_t* http, Exchange& ex) {
                if (follow_default_) {
                    const char* d = cupsGetDefault2(http);
                    queue = d ? d : "";
                    ex.answered();
                }
                status = queue.empty() ? lpt_absent : queue_status(http, queue);
            });
            answered = x.finish();
        }
        if (!answered) return lpt_offline;
        queue_ = queue;
        return status;
    }

    bool write(const char* bytes, unsigned n) override {
        if (queue_.empty()) return false;
        job_.append(bytes, n);
        return true;
    }

    bool end_job() override {
        std::string text;
        text.swap(job_);
        if (queue_.empty()) return false;
        bool printed = false;
        bool answered = false;
        {
            Exchange x(
                [&](http_t* http, Exchange& ex) { printed = submit(http, ex, queue_, text); });
            answered = x.finish();
        }
        return answered && printed;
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
    std::lock_guard<std::mutex> lock(server_mutex);
    server_override = server;
    cupsSetServer(server.empty() ? nullptr : server.c_str());
}

} // namespace tw
