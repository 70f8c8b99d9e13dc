// Printers that stop answering in the middle of a listing or a request: a
// FIFO nobody reads, a terminal line nobody reads, a CUPS server that takes
// the connection and never answers. Each counts as a printer that refused
// once it has kept the editor waiting for its bound, and a request to end
// the program is taken while it waits.
#include "host/printer/printer_destinations.h"
#include "pc/host.h"
#include "tests/support/headless_host.h"
#include "tests/support/pc_reset.h"
#include "tests/support/stalled_printers.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace tw {
namespace {

using test::TempDir;

const std::string listing = " VCA       = ENV\n ENV       =   +\n PWM       = LFO\f";

struct Stall {
    const char* name;
    // Makes the stalled printer and the destination in front of it.
    std::function<std::unique_ptr<PrinterDestination>(TempDir&, std::shared_ptr<void>&)> make;
    // The call that waits on the printer; its result when the printer refused.
    std::function<bool(PrinterDestination&)> waits;
};

bool write_listing(PrinterDestination& d) {
    return d.write(listing.data(), unsigned(listing.size()));
}

bool submit_listing(PrinterDestination& d) {
    return write_listing(d) && d.end_job();
}

bool ready(PrinterDestination& d) {
    return d.status() == lpt_ready;
}

// A queue on a server that takes connections and never answers.
std::unique_ptr<PrinterDestination> silent_cups(TempDir&, std::shared_ptr<void>& keep) {
    auto server = std::make_shared<test::SilentServer>();
    keep = server;
    if (!server->ok()) return nullptr;
    cups_use_server(server->address());
    return make_cups_printer("tw-test");
}

const Stall stalls[] = {
    {"a FIFO whose reader never reads",
     [](TempDir& dir, std::shared_ptr<void>& keep) {
         auto fifo = std::make_shared<test::StalledFifo>(dir / "fifo");
         keep = fifo;
         return fifo->ok() ? make_file_printer(fifo->path()) : nullptr;
     },
     write_listing},
    {"a pseudo-terminal never read",
     [](TempDir&, std::shared_ptr<void>& keep) {
         auto pty = std::make_shared<test::StalledPty>();
         keep = pty;
         return pty->ok() ? make_device_printer(pty->path()) : nullptr;
     },
     write_listing},
    {"a CUPS server that never answers the status request", silent_cups, ready},
    {"a CUPS server that never answers the job", silent_cups, submit_listing},
};

class PrinterStall : public ::testing::TestWithParam<Stall> {
  protected:
    void SetUp() override {
        test::reset_pc();
        ASSERT_FALSE(dir.path().empty());
        dest = GetParam().make(dir, keep);
        ASSERT_TRUE(dest) << "the stalled printer could not be made";
    }
    void TearDown() override {
        dest.reset();
        cups_use_server("");
        test::reset_pc();
    }
    TempDir dir{"tw-printer"};
    std::shared_ptr<void> keep; // the stalled printer
    std::unique_ptr<PrinterDestination> dest;
};

TEST_P(PrinterStall, CountsAsRefusedOnceItHasKeptUsWaiting) {
    EXPECT_FALSE(GetParam().waits(*dest));
    dest->cancel_job();
}

TEST_P(PrinterStall, AQuitAskedForWhileWaitingEndsTheWait) {
    std::thread asker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        headless_host().request_quit();
    });
    EXPECT_THROW(GetParam().waits(*dest), ProgramQuit);
    asker.join();
}

INSTANTIATE_TEST_SUITE_P(Printers, PrinterStall, ::testing::ValuesIn(stalls), [](const auto& info) {
    std::string n;
    for (const char* p = info.param.name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) n += *p;
    return n;
});

} // namespace
} // namespace tw
