// A printer destination for tests: records every job's bytes, answers a
// settable status (or a scripted series of them), and refuses on request.
#pragma once

#include "pc/printer.h"

#include <string>
#include <vector>

namespace tw::test {

struct CapturePrinter : PrinterDestination {
    // Statuses answered by the first reads, in order; then `steady_status`.
    std::vector<int> status_script;
    int steady_status = lpt_ready;
    int status_reads = 0;

    int refuse_write = -1;         // the write with this number (from 0, over all jobs) is refused
    int refuse_end_jobs = 0;       // so many of the next jobs are refused when they end
    int writes = 0;                // write calls so far
    std::string current;           // bytes of the open job
    std::vector<std::string> jobs; // jobs handed over, in order
    std::vector<std::string> cancelled; // jobs that broke off or were refused at their end

    int status() override {
        int s =
            status_reads < int(status_script.size()) ? status_script[status_reads] : steady_status;
        ++status_reads;
        return s;
    }

    bool write(const char* bytes, unsigned n) override {
        if (writes++ == refuse_write) return false;
        current.append(bytes, n);
        return true;
    }

    bool end_job() override {
        if (refuse_end_jobs > 0) {
            --refuse_end_jobs;
            cancelled.push_back(current);
            current.clear();
            return false;
        }
        jobs.push_back(current);
        current.clear();
        return true;
    }

    void cancel_job() override {
        cancelled.push_back(current);
        current.clear();
    }
};

} // namespace tw::test
