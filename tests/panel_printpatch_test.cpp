// F7: the printed listing's bytes, the printer-error prompt and the message line.
#include "tests/support/capture_printer.h"
#include "tests/support/display_fixture.h"

#include "core/state.h"
#include "mainloop/mainloop.h"
#include "panel/panel.h"
#include "pc/mpu401.h"
#include "pc/pc.h"
#include "tests/support/headless_host.h"
#include "tests/support/pc_reset.h"
#include "tests/support/screen.h"
#include "tests/support/script_transport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::CapturePrinter;
using test::region_is;
using test::text_at;

constexpr const char* prompt = "Printer Error - 'Y' to Retry 'ESC' to Cancel";
constexpr int esc = 27;

class PrintPatchTest : public test::ScreenTest {
  protected:
    void SetUp() override {
        test::ScreenTest::SetUp();
        test::pc().printer.dest = &cap;
    }
    void TearDown() override { test::switch_off(); }

    // A patch as a received dump leaves it: sliders, then both switch bytes decoded.
    static void take_patch(const std::uint8_t (&sliders)[16], std::uint8_t sw1, std::uint8_t sw2,
                           const char* name) {
        // The record counts its sliders from 1, so sliders[0] goes to data[1] and sliders[15] to
        // data[16]; data[0] is left as it was.
        for (int k = 0; k < 16; ++k)
            data[k + 1] = sliders[k];
        // parse1 and parse2 take an index into mdata, not a value, so both bytes must be in place
        // before the calls. 21 and 22 are their positions in a full dump.
        mdata[21] = sw1;
        mdata[22] = sw2;
        parse1(21);
        parse2(22);
        // The copy is unbounded, so patchname must have room for the name and its ending zero:
        // nine bytes for the longest name used here, ABCDEFGH.
        std::strcpy(patchname, name);
    }

    // A case of its own: no beep yet, a new destination, and only `keys` in
    // the keyboard buffer.
    void start_case(const std::vector<int>& keys) {
        headless_host().reset();
        test::pc().keyboard.clear();
        cap = CapturePrinter{};
        for (int k : keys)
            test::pc().keyboard.push(std::uint8_t(k));
    }

    // The area is wider than the text drawn at (250, 240), so remains on either side of a shorter
    // message are caught as well.
    static bool message_line_blank() { return region_is(0, 230, 235, 600, 248, 0); }

    CapturePrinter cap;
};

// The slider block every listing below shares, from data[1] = 0 up to
// data[16] = 127: one to three digits, no padding.
constexpr std::uint8_t sliders[16] = {0,  1, 9, 10, 99, 100, 127, 64,
                                      33, 2, 5, 77, 18, 120, 101, 127};

// The listing's 24 rows as the printer gets them, in order.
constexpr const char* row_labels[24] = {
    " LFO Rate  = ", " LFO Delay = ", " DCO LFO   = ", " LFO PWM   = ", " Noise lev.= ",
    " VCF Cutoff= ", " Resonance = ", " VCF Env   = ", " VCF LFO   = ", " VCF KYBD  = ",
    " VCF Level = ", " Attack    = ", " Decay     = ", " Sustain   = ", " Release   = ",
    " Sub Level = ", " Chorus    = ", " Sawtooth  = ", " Pulse     = ", " Range     = ",
    " HP Filter = ", " VCA       = ", " ENV       = ", " PWM       = "};

// The whole listing of `name` as printed: the heading, the sixteen slider
// values in decimal, then the eight switch rows as `switches` words them.
// The PWM row's word carries the listing's end: " \n" after MAN, "\f" after LFO.
std::string listing(const char* name, const std::uint8_t (&values)[16],
                    const std::array<const char*, 8>& switches) {
    std::string out = std::string("             JUNO 106 PATCH PARAMATER LISTING\n\n"
                                  " INSTRUMENT NAME - ") +
                      name + " \n";
    for (int k = 0; k < 16; ++k)
        out += row_labels[k] + std::to_string(values[k]) + "\n";
    for (int k = 0; k < 8; ++k)
        out += row_labels[16 + k] + std::string(switches[std::size_t(k)]) + (k < 7 ? "\n" : "");
    return out;
}

TEST_F(PrintPatchTest, ListingBytesForEachFormOfEveryRow) {
    const struct Case {
        const char* what;
        std::uint8_t sw1, sw2;
        const char* name;
        std::string expected;
    } cases[] = {
        {"chorus on level 2, saw and pulse on, range 16, HP 0, GATE, -, MAN", 0x19, 0x1F, "BRASS",
         listing("BRASS", sliders, {"2", "ON", "ON", "16", "0", "GATE", "  -", "MAN \n"})},
        {"chorus off, saw and pulse off, range 8, HP 2, ENV, +, LFO", 0x62, 0x08, "RANDOM",
         listing("RANDOM", sliders, {"OFF", "OFF", "OFF", "8", "2", "ENV", "  +", "LFO\f"})},
        {"chorus on level 1, range 4, HP 3, GATE, -, LFO; empty name", 0x44, 0x06, "",
         listing("NO NAME", sliders, {"1", "OFF", "OFF", "4", "3", "GATE", "  -", "LFO\f"})},
        {"eight-character name, range code 7 shows 2, HP 1, ENV, +, MAN", 0x1F, 0x11, "ABCDEFGH",
         listing("ABCDEFGH", sliders, {"2", "ON", "ON", "2", "1", "ENV", "  +", "MAN \n"})},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        cap = CapturePrinter{};
        take_patch(sliders, t.sw1, t.sw2, t.name);
        EXPECT_EQ(printpatch(), 1);
        ASSERT_EQ(cap.jobs.size(), 1u);
        EXPECT_EQ(cap.jobs[0], t.expected);
        EXPECT_EQ(headless_host().beeps(), 0);
    }
}

TEST_F(PrintPatchTest, TheAllZeroRecordBeforeAnyPatchArrived) {
    first_screen(); // the start-up redraw names it "NO NAME"
    EXPECT_EQ(printpatch(), 1);
    ASSERT_EQ(cap.jobs.size(), 1u);
    constexpr std::uint8_t zero[16] = {};
    EXPECT_EQ(cap.jobs[0],
              listing("NO NAME", zero, {"0", "OFF", "OFF", "0", "0", "ENV", "  +", "LFO\f"}));
}

TEST_F(PrintPatchTest, TheListingHasTwentySevenLinesAndGoesOutPieceByPiece) {
    take_patch(sliders, 0x19, 0x1F, "BRASS"); // PWM MAN: every line ends with a line feed
    EXPECT_EQ(printpatch(), 1);
    ASSERT_EQ(cap.jobs.size(), 1u);
    const std::string& out = cap.jobs[0];
    // Three line feeds up to the end of the name line, sixteen slider rows and eight switch rows
    // make 27. With PWM on LFO there would be 26, as the last row then ends in a form feed.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 27);
    EXPECT_EQ(out.find('\r'), std::string::npos);
    EXPECT_EQ(out.find('\f'), std::string::npos);
    // Unbuffered: each line (and the pieces of the name and chorus lines) is
    // handed to the printer when it is written, not the listing at once.
    EXPECT_GE(cap.writes, 27);
}

// What the user does at the prompt, and what becomes of the listing.
TEST_F(PrintPatchTest, PromptAnswers) {
    const struct Case {
        const char* what;
        std::vector<int> statuses; // the first status reads; then ready
        std::vector<int> keys;     // codes in the keyboard buffer
        int result, beeps, status_reads;
        std::size_t jobs;
    } cases[] = {
        {"ready at once: no prompt, no beep", {}, {}, 1, 0, 1, 1},
        {"not ready, Y", {0x30}, {'Y'}, 1, 1, 2, 1},
        {"y counts as Y", {0x08}, {'y'}, 1, 1, 2, 1},
        {"Y while still not ready: the prompt again", {0x30, 0x30}, {'Y', 'Y'}, 1, 2, 3, 1},
        {"ESC cancels", {0x30}, {esc}, 0, 1, 1, 0},
        {"ESC after a retry", {0x30, 0x30}, {'Y', esc}, 0, 2, 2, 0},
        {"every other key beeps again", {0x30}, {'n', 13, ' ', 8, 'Z', 'Y'}, 1, 6, 2, 1},
        {"an extended key is two reads: F1 then ESC", {0x30}, {0, 59, esc}, 0, 3, 1, 0},
        {"scan code 89 counts as Y", {0x30}, {0, 89}, 1, 2, 2, 1},
        {"scan code 121 counts as Y", {0x30}, {0, 121}, 1, 2, 2, 1},
        {"scan code 27 counts as ESC", {0x30}, {0, 27}, 0, 2, 1, 0},
        {"0x90 with any further bit is an error",
         {0x91, 0x92, 0x94, 0x98, 0xB0, 0xD0, 0x10, 0x80, 0x00},
         {'Y', 'Y', 'Y', 'Y', 'Y', 'Y', 'Y', 'Y', 'Y'},
         1,
         9,
         10,
         1},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        start_case(t.keys);
        cap.status_script = t.statuses;
        EXPECT_EQ(printpatch(), t.result);
        EXPECT_EQ(headless_host().beeps(), t.beeps);
        EXPECT_EQ(cap.status_reads, t.status_reads);
        EXPECT_EQ(cap.jobs.size(), t.jobs);
        EXPECT_FALSE(test::pc().keyboard.waiting()); // every key was read at the prompt
        if (t.jobs == 0) {
            EXPECT_EQ(cap.writes, 0);
        }
        EXPECT_TRUE(message_line_blank());
    }
}

TEST_F(PrintPatchTest, PromptStandsOnTheMessageLineUntilAnswered) {
    first_screen();
    cap.status_script = {0x30};
    bool seen = false;
    headless_host().at(1000, [&] {
        seen = true;
        EXPECT_TRUE(text_at(0, 250, 240, prompt, 7));
        test::pc().keyboard.push(esc);
    });
    EXPECT_EQ(printpatch(), 0);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(message_line_blank());
    EXPECT_EQ(test::pc().ega.fill_color, 0);
    EXPECT_EQ(test::pc().ega.color, 7);
}

// A destination that looks at the screen when the listing is handed over.
struct WatchingPrinter : CapturePrinter {
    int handovers = 0;
    // The check has to sit here, before the base class finishes the job, because the message is
    // already erased when printpatch returns.
    bool end_job() override {
        ++handovers;
        EXPECT_TRUE(text_at(0, 250, 240, ".....PRINTING...", 7));
        return CapturePrinter::end_job();
    }
};

TEST_F(PrintPatchTest, PrintingStandsUntilTheListingIsHandedOverThenTheLineIsBlank) {
    first_screen();
    // Something left on the message line before F7 is erased too.
    setcolor(12);
    outtextxy(250, 240, "FILE NOT FOUND - Hit Any Key");
    WatchingPrinter watch;
    test::pc().printer.dest = &watch;
    EXPECT_EQ(printpatch(), 1);
    EXPECT_EQ(watch.handovers, 1);
    EXPECT_TRUE(message_line_blank());
    EXPECT_EQ(test::pc().ega.fill_color, 0);
    EXPECT_EQ(test::pc().ega.color, 7);
    EXPECT_EQ(test::pc().ega.fill_pattern, 1);
}

// Mended: the original reported success whatever became of the listing.
TEST_F(PrintPatchTest, ARefusedListingBringsThePromptBackAndYSendsItAnew) {
    take_patch(sliders, 0x19, 0x1F, "BRASS");
    const struct Case {
        const char* what;
        int refuse_write, refuse_end_jobs;
        std::vector<int> keys;
        int result, beeps;
        std::size_t jobs, cancelled;
    } cases[] = {
        {"a write fails, Y", 5, 0, {'Y'}, 1, 1, 1, 1},
        {"the first write fails, Y", 0, 0, {'Y'}, 1, 1, 1, 1},
        {"the job is refused at its end, Y", -1, 1, {'Y'}, 1, 1, 1, 1},
        {"refused twice, Y twice", -1, 2, {'Y', 'Y'}, 1, 2, 1, 2},
        {"a write fails, ESC", 3, 0, {esc}, 0, 1, 0, 1},
    };
    std::string whole;
    {
        CapturePrinter reference;
        test::pc().printer.dest = &reference;
        ASSERT_EQ(printpatch(), 1);
        whole = reference.jobs.at(0);
        test::pc().printer.dest = &cap;
    }
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        start_case(t.keys);
        cap.refuse_write = t.refuse_write;
        cap.refuse_end_jobs = t.refuse_end_jobs;
        EXPECT_EQ(printpatch(), t.result);
        EXPECT_EQ(headless_host().beeps(), t.beeps);
        ASSERT_EQ(cap.jobs.size(), t.jobs);
        if (t.jobs) {
            EXPECT_EQ(cap.jobs[0], whole); // the whole listing, from its heading
        }
        EXPECT_EQ(cap.cancelled.size(), t.cancelled);
        EXPECT_FALSE(test::pc().keyboard.waiting());
        EXPECT_TRUE(message_line_blank());
    }
}

TEST_F(PrintPatchTest, NoPrinterAtAllIsNotReady) {
    test::pc().printer.dest = nullptr;
    test::pc().keyboard.push(esc);
    EXPECT_EQ(printpatch(), 0);
    EXPECT_EQ(headless_host().beeps(), 1);
}

TEST_F(PrintPatchTest, AnUnansweredPromptWaitsForAKey) {
    // The printer stays not ready and no key is queued or scheduled, so the wait can only end with
    // the host's HeadlessStall. The single beep shows that the prompt does not keep beeping while
    // it waits.
    cap.steady_status = 0x30;
    EXPECT_THROW(printpatch(), HeadlessStall);
    EXPECT_EQ(headless_host().beeps(), 1);
}

// F7 in the running editor: the patch of the dump just received, under
// "NO NAME", after one retry.
TEST(PrintPatchInTheEditor, PrintsTheDumpJustReceived) {
    tw::test::reset_pc();
    auto transport = std::make_unique<test::ScriptTransport>();
    test::pc().mpu.connect(transport.get());
    CapturePrinter cap;
    cap.status_script = {0x30}; // not ready at first: one prompt
    test::pc().printer.dest = &cap;

    // Sliders 1 to 16; SW1 0x21: chorus off, range 16; SW2 0x0D: HP 2, GATE, +, MAN.
    const test::Bytes dump = {0xF0, 0x41, 0x30, 0x00, 0x07, 1,  2,  3,  4,  5,    6,    7,
                              8,    9,    10,   11,   12,   13, 14, 15, 16, 0x21, 0x0D, 0xF7};
    test::pc().keyboard.push(' ');
    transport->paced(500 * MS, dump);
    headless_host().at(1000 * MS, [] { test::pc().keyboard.push_extended(SCAN_F7); });
    headless_host().at(1500 * MS, [] { test::pc().keyboard.push('Y'); });
    headless_host().at(2000 * MS, [] { test::pc().keyboard.push_extended(SCAN_F1); });
    EXPECT_EQ(editor_main(), 0);
    test::pc().mpu.connect(nullptr);
    test::pc().printer.dest = nullptr;

    EXPECT_EQ(headless_host().beeps(), 1);
    ASSERT_EQ(cap.jobs.size(), 1u);
    constexpr std::uint8_t one_to_sixteen[16] = {1, 2,  3,  4,  5,  6,  7,  8,
                                                 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(cap.jobs[0], listing("NO NAME", one_to_sixteen,
                                   {"OFF", "OFF", "OFF", "16", "2", "GATE", "  +", "MAN \n"}));
    EXPECT_TRUE(region_is(0, 230, 235, 600, 248, 0));
}

} // namespace
} // namespace tw
