// F7 through a real CUPS scheduler: readiness from the queue's state, the
// listing as one job, the prompt when the queue is stopped or refuses.
#include "tests/support/capture_printer.h"
#include "tests/support/display_fixture.h"
#include "tests/support/printer_cups_server.h"

#include "core/state.h"
#include "host/printer/printer_destinations.h"
#include "host/printer/printer_open.h"
#include "panel/panel.h"
#include "pc/pc.h"
#include "tests/support/headless_host.h"
#include "tests/support/pc_reset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace tw {
namespace {

using test::CapturePrinter;
using test::CupsServer;

constexpr const char* queue = "tw-test";

class CupsPrintTest : public test::ScreenTest {
  protected:
    void SetUp() override {
        test::ScreenTest::SetUp();
        std::string why;
        if (!server.start(queue, why)) GTEST_SKIP() << "no private CUPS server: " << why;
        cups_use_server(server.socket());
        first_screen(); // the all-zero record under "NO NAME"
    }
    void TearDown() override {
        test::switch_off();
        cups_use_server("");
        server.stop();
    }

    // The listing as the printer stream writes it, for comparison.
    static std::string listing() {
        CapturePrinter reference;
        test::pc().printer.dest = &reference;
        EXPECT_EQ(printpatch(), 1);
        test::pc().printer.dest = nullptr;
        return reference.jobs.empty() ? std::string() : reference.jobs[0];
    }

    std::unique_ptr<PrinterDestination> open(const std::string& dest) {
        std::string error;
        auto d = open_printer(dest, error);
        EXPECT_TRUE(d) << error;
        return d;
    }

    bool admin(const std::string& tool, const std::string& args = queue) {
        bool ok = server.admin(tool, args);
        EXPECT_TRUE(ok) << tool << " " << args << "\n" << server.log();
        return ok;
    }

    CupsServer server;
};

TEST_F(CupsPrintTest, StoppedQueueOffersRetryAndYPrintsOnceItIsStarted) {
    const std::string expected = listing();
    ASSERT_EQ(expected.back(), '\f'); // PWM LFO: the closing form feed
    auto dest = open(std::string("cups:") + queue);
    test::pc().printer.dest = dest.get();
    ASSERT_TRUE(admin("cupsdisable"));
    EXPECT_NE(biosprint(2, 0x20, 0), 0x90);

    // A second apart on the virtual clock (each beep takes 10 ms of it).
    headless_host().at(1'000'000,
                       [] { test::pc().keyboard.push('Y'); }); // still stopped: the prompt again
    headless_host().at(2'000'000, [this] {
        admin("cupsenable");
        test::pc().keyboard.push('y');
    });
    EXPECT_EQ(printpatch(), 1);
    EXPECT_EQ(headless_host().beeps(), 2);
    EXPECT_EQ(server.captured(expected.size()), expected) << server.log();
}

TEST_F(CupsPrintTest, ReadyOnlyWhileTheQueueExistsAndAcceptsJobs) {
    auto dest = open(std::string("cups:") + queue);
    auto missing = open("cups:no-such-queue");
    EXPECT_EQ(dest->status(), 0x90);
    EXPECT_NE(missing->status(), 0x90);
    ASSERT_TRUE(admin("cupsreject"));
    EXPECT_NE(dest->status(), 0x90);
    ASSERT_TRUE(admin("cupsaccept"));
    EXPECT_EQ(dest->status(), 0x90);
    ASSERT_TRUE(admin("cupsdisable"));
    EXPECT_NE(dest->status(), 0x90);
    ASSERT_TRUE(admin("cupsenable"));
    EXPECT_EQ(dest->status(), 0x90);
}

// The queue turns the job away after the status said ready: the prompt comes
// back, and Y once the queue accepts again sends the whole listing.
struct RejectAfterStatus : PrinterDestination {
    PrinterDestination* cups = nullptr;
    CupsServer* server = nullptr;
    int reads = 0;
    int status() override {
        int s = cups->status();
        if (reads++ == 0) server->admin("cupsreject", queue);
        return s;
    }
    bool write(const char* b, unsigned n) override { return cups->write(b, n); }
    bool end_job() override { return cups->end_job(); }
    void cancel_job() override { cups->cancel_job(); }
};

TEST_F(CupsPrintTest, AJobTheQueueRefusesBringsThePromptBack) {
    const std::string expected = listing();
    auto dest = open(std::string("cups:") + queue);
    RejectAfterStatus racing;
    racing.cups = dest.get();
    racing.server = &server;
    test::pc().printer.dest = &racing;
    headless_host().at(1'000'000, [this] {
        admin("cupsaccept");
        test::pc().keyboard.push('Y');
    });
    EXPECT_EQ(printpatch(), 1);
    EXPECT_EQ(headless_host().beeps(), 1);
    EXPECT_EQ(racing.reads, 2);
    EXPECT_EQ(server.captured(expected.size()), expected) << server.log();
}

TEST_F(CupsPrintTest, AutoFollowsTheServersDefaultPrinter) {
    const std::string expected = listing();
    // A default named in the environment would win over the server's.
    ::unsetenv("LPDEST");
    ::unsetenv("PRINTER");
    auto dest = open("auto");
    test::pc().printer.dest = dest.get();
    EXPECT_NE(biosprint(2, 0x20, 0), 0x90); // no default yet: as no printer
    ASSERT_TRUE(admin("lpadmin", std::string("-d ") + queue));
    EXPECT_EQ(biosprint(2, 0x20, 0), 0x90);
    EXPECT_EQ(printpatch(), 1);
    EXPECT_EQ(headless_host().beeps(), 0);
    EXPECT_EQ(server.captured(expected.size()), expected) << server.log();
}

TEST_F(CupsPrintTest, TwoListingsAreTwoJobsInOrder) {
    const std::string first = listing();
    std::strcpy(patchname, "SECOND");
    data[25] = 1; // PWM MAN: ends with a line feed, no form feed
    const std::string second = listing();
    ASSERT_EQ(second.back(), '\n');
    auto dest = open(std::string("cups:") + queue);
    test::pc().printer.dest = dest.get();
    std::strcpy(patchname, "NO NAME");
    data[25] = 0;
    EXPECT_EQ(printpatch(), 1);
    EXPECT_EQ(server.captured(first.size()), first) << server.log();
    std::strcpy(patchname, "SECOND");
    data[25] = 1;
    EXPECT_EQ(printpatch(), 1);
    EXPECT_EQ(server.captured(first.size() + second.size()), first + second) << server.log();
}

} // namespace
} // namespace tw
