// Printers that stop answering, through the real destinations of the real
// program: a FIFO whose reader never reads, a pseudo-terminal never read, and
// a CUPS server that takes the connection and never answers. F7 gets the
// printer error prompt back once the wait has run its bound (Y asks again,
// ESC cancels), the window is served meanwhile, and SIGTERM during the wait
// ends the program as F1 does.
#include "pc/ega.h"
#include "tests/support/e2e_journey.h"
#include "tests/support/pc_reset.h"
#include "tests/support/screen.h"
#include "tests/support/stalled_printers.h"

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace tw::test {
namespace {

// A stalled printer kept for the test's length, and the program's options for it.
struct StalledDestination {
    std::shared_ptr<void> keep;
    std::string printer; // the --printer value
    std::vector<std::pair<std::string, std::string>> env;
    bool ok = false;
};

struct StallCase {
    const char* name;
    std::function<StalledDestination(TempDir&)> make;
    const char* while_waiting; // the message line meanwhile (nullptr: as before F7)
    int into_the_wait_ms;      // from that picture to well inside the wait
};

void PrintTo(const StallCase& c, std::ostream* os) {
    *os << c.name;
}

const StallCase stall_cases[] = {
    {"FifoWhoseReaderNeverReads",
     [](TempDir& dir) {
         auto fifo = std::make_shared<StalledFifo>(dir / "printer-fifo");
         return StalledDestination{fifo, "file:" + fifo->path(), {}, fifo->ok()};
     },
     ".....PRINTING...", 0},
    {"PseudoTerminalNeverRead",
     [](TempDir&) {
         auto pty = std::make_shared<StalledPty>();
         return StalledDestination{pty, "device:" + pty->path(), {}, pty->ok()};
     },
     ".....PRINTING...", 0},
    {"CupsServerThatNeverAnswers",
     [](TempDir&) {
         auto server = std::make_shared<SilentServer>();
         return StalledDestination{
             server, "cups:tw-test", {{"CUPS_SERVER", server->address()}}, server->ok()};
     },
     nullptr, 1000},
};

class PrinterStopsAnswering : public WindowTest, public ::testing::WithParamInterface<StallCase> {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped()) return;
        dest = GetParam().make(dir);
        ASSERT_TRUE(dest.ok) << "the stalled printer could not be made";
    }
    TempDir dir{"tw-stall"};
    StalledDestination dest;
};

// The twin's printer is never ready: it shows the prompt at once, which the
// real editor must reach once the stalled printer's wait has run out.
TEST_P(PrinterStopsAnswering, F7BringsThePromptBackAndYAsksAgain) {
    JourneyOptions o;
    o.printer = dest.printer;
    o.env = dest.env;
    run_journey({keys("start", {"space"}), synth("patch button A11", "patch A11"),
                 keys("F7: the printer keeps the editor waiting, then the prompt", {"F7"}),
                 keys("Y asks the printer again", {"y"}), keys("ESC cancels", {"Escape"}),
                 synth("the editor goes on", "patch A12")},
                o);
}

// The picture of the visible page, in page 0 of the emulated EGA for the checks.
bool shows(const Page& page, const char* text) {
    std::copy(page.begin(), page.end(), &test::pc().ega.page[0][0][0]);
    return text_at(0, 250, 240, text, 7);
}

TEST_P(PrinterStopsAnswering, TheWindowIsServedAndSigtermEndsTheWait) {
    test::switch_on(); // its EGA holds the pictures for the checks
    PrivateDisplay display;
    std::string error;
    ASSERT_TRUE(display.start(error)) << error;
    WindowEditor editor;
    ASSERT_TRUE(editor.start(display.name(), dir.path(),
                             {"--midi", "sim", "--printer", dest.printer}, dest.env, error))
        << error;
    ASSERT_TRUE(editor.keys({"space", "F7"}));
    // PrtSc is the window's own key: a picture while the printer holds the
    // editor shows that the window is still served.
    const char* text = GetParam().while_waiting;
    Page page;
    bool served = poll_until(
        [&] { return editor.screenshot(page, error) && (!text || shows(page, text)); }, 10s, 50ms);
    EXPECT_TRUE(served) << "no picture of the wait: " << error;
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam().into_the_wait_ms));
    editor.child().signal(SIGTERM);
    std::optional<int> status = editor.child().wait_exit(10s);
    ASSERT_TRUE(status.has_value()) << "SIGTERM did not end the editor while the printer waited";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << "the editor ended with " << describe_status(*status) << "; standard error:\n"
        << editor.errors();
}

INSTANTIATE_TEST_SUITE_P(Printers, PrinterStopsAnswering, ::testing::ValuesIn(stall_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tw::test
