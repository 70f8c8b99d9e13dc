// LPT1: the status the BIOS reads and the DOS printer stream in front of a destination.
#include "pc/printer.h"
#include "tests/support/capture_printer.h"
#include "tests/support/headless_host.h"
#include "tests/support/pc_reset.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

using test::CapturePrinter;

class PrinterPortTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::reset_pc();
        test::pc().printer.dest = &cap;
    }
    void TearDown() override { test::switch_off(); }
    CapturePrinter cap;
};

TEST_F(PrinterPortTest, StatusIsTheDestinationsOnLpt1Only) {
    cap.status_script = {0x90, 0x08, 0xD0};
    EXPECT_EQ(biosprint(2, 0x20, 0), 0x90);
    EXPECT_EQ(biosprint(2, 0x20, 0), 0x08);
    EXPECT_EQ(biosprint(2, 0, 0), 0xD0);    // the byte does not matter to command 2
    EXPECT_NE(biosprint(2, 0x20, 1), 0x90); // the PC has no LPT2
    test::pc().printer.dest = nullptr;
    EXPECT_NE(biosprint(2, 0x20, 0), 0x90);
    EXPECT_EQ(biosprint(2, 0x20, 0), lpt_absent);
}

TEST_F(PrinterPortTest, EachWriteGoesOutAtOnceAndTheFlushEndsTheJob) {
    EXPECT_EQ(fprintf(stdprn, " LFO Rate  = %s\n", "127"), 17);
    EXPECT_EQ(cap.writes, 1);
    EXPECT_EQ(cap.current, " LFO Rate  = 127\n"); // not held back in a buffer
    EXPECT_EQ(fprintf(stdprn, " PWM       = LFO\f"), 17);
    EXPECT_EQ(cap.writes, 2);
    EXPECT_TRUE(cap.jobs.empty());
    EXPECT_EQ(fflush(stdprn), 0);
    ASSERT_EQ(cap.jobs.size(), 1u);
    EXPECT_EQ(cap.jobs[0], " LFO Rate  = 127\n PWM       = LFO\f");
    // Nothing written since: no empty job.
    EXPECT_EQ(fflush(stdprn), 0);
    EXPECT_EQ(cap.jobs.size(), 1u);
}

TEST_F(PrinterPortTest, BytesPassUnchanged) {
    // Every byte value but NUL (which ends a C string) through %s, and NUL
    // itself through %c: no translation of line ends or anything else.
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += char(b);
    EXPECT_EQ(fprintf(stdprn, "%s", all.c_str()), 255);
    EXPECT_EQ(fprintf(stdprn, "%c", 0), 1);
    EXPECT_EQ(fflush(stdprn), 0);
    ASSERT_EQ(cap.jobs.size(), 1u);
    EXPECT_EQ(cap.jobs[0], all + std::string(1, '\0'));
}

TEST_F(PrinterPortTest, ARefusedWriteLosesTheJobAndTheFlushSaysSo) {
    cap.refuse_write = 1;
    EXPECT_EQ(fprintf(stdprn, "one\n"), 4);
    EXPECT_LT(fprintf(stdprn, "two\n"), 0);
    EXPECT_LT(fprintf(stdprn, "three\n"), 0); // the rest of a lost job is not offered
    EXPECT_EQ(cap.writes, 2);
    EXPECT_EQ(fflush(stdprn), EOF);
    EXPECT_TRUE(cap.jobs.empty());
    ASSERT_EQ(cap.cancelled.size(), 1u);
    EXPECT_EQ(cap.cancelled[0], "one\n");
    // The next job starts afresh.
    EXPECT_EQ(fprintf(stdprn, "again\n"), 6);
    EXPECT_EQ(fflush(stdprn), 0);
    ASSERT_EQ(cap.jobs.size(), 1u);
    EXPECT_EQ(cap.jobs[0], "again\n");
}

TEST_F(PrinterPortTest, AJobRefusedAtItsEndIsEof) {
    cap.refuse_end_jobs = 1;
    fprintf(stdprn, "listing\f");
    EXPECT_EQ(fflush(stdprn), EOF);
    EXPECT_TRUE(cap.jobs.empty());
}

TEST_F(PrinterPortTest, WithoutADestinationEverythingIsRefused) {
    test::pc().printer.dest = nullptr;
    EXPECT_LT(fprintf(stdprn, "x"), 0);
    EXPECT_EQ(fflush(stdprn), EOF);
}

TEST_F(PrinterPortTest, BiosPrintCommandZeroPrintsOneByte) {
    EXPECT_EQ(biosprint(0, 'A', 0), 0x90);
    EXPECT_EQ(biosprint(0, 0x0C, 0), 0x90);
    EXPECT_EQ(biosprint(1, 0, 0), 0x90); // initialise: the status only
    EXPECT_EQ(fflush(stdprn), 0);
    ASSERT_EQ(cap.jobs.size(), 1u);
    EXPECT_EQ(cap.jobs[0], "A\f");
}

} // namespace
} // namespace tw
