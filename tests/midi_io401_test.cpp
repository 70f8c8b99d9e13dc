// The port routines against a scriptable card: the count of 255 status reads
// per wait, the acknowledge, and the interrupt flag.
#include "midi/io401.h"
#include "pc/pc.h"
#include "tests/support/headless_host.h"
#include "tests/support/midi_fake_port.h"
#include "tests/support/pc_reset.h"

#include <gtest/gtest.h>

#include <vector>

namespace tw {
namespace {

using test::FakePort;
using Bytes = std::vector<std::uint8_t>;
using Writes = std::vector<FakePort::Write>;

// Selects the call a row makes, and also the interrupt flag expected afterwards, since putcmd
// alone is expected to end with interrupts on.
enum class Routine { putcmd, putdata, getdata };

// One row of the table below. The rows are filled in by position, so a field added, moved or
// removed here means changing every row in step.
struct PortCase {
    const char* name;
    Routine routine;
    std::uint8_t value; // the argument of putcmd or putdata
    int busy_until;     // status reads reporting bit 6 set
    // Counted over the whole call, not per wait. getdata starts waiting at read 1, so 255 is its
    // last chance. putcmd with a free card spends read 1 on the ready check and waits for the
    // answer on reads 2 to 256, so 256 still succeeds and 257 is too late.
    int ready_from;     // first status read at which a waiting byte shows (0: never)
    int answer;         // the byte a command brings (-1: none)
    Bytes waiting;      // bytes at the data port before the call
    bool interrupts_before;
    // An int, so that -1 (a time-out, or an answer to putcmd other than 0xFE) stays distinct from
    // a received 0xFF, which is 255.
    int want;
    // Both waits of putcmd added up: 254 busy reads, the clear one and one for the answer make
    // 256, as do one ready check and 255 reads without an answer.
    int want_status_reads;
    // Port, value and whether interrupts were enabled at the moment of the write. Commands go to
    // 0x331 with them off; data bytes go to 0x330 with the flag as the caller left it.
    Writes want_writes;
    int want_data_reads;
    // One for a putcmd that gets as far as writing its command, zero if the ready wait times out
    // first, and zero for putdata and getdata.
    unsigned want_disables;
    Bytes want_left; // still at the data port afterwards
};

// Far above the 256 status reads that the longest row makes, so bit 6 never clears during the
// call.
constexpr int ALWAYS = 100000;

// The limits are tested in pairs, one read apart where a byte arrives: 255 and 256 for getdata,
// 256 and 257 for putcmd. A changed poll count or an off-by-one in either wait therefore fails a
// row.
const PortCase port_cases[] = {
    {"putdata: bit 6 set on all 255 reads writes nothing",
     Routine::putdata,
     0x31,
     ALWAYS,
     0,
     -1,
     {},
     true,
     -1,
     255,
     {},
     0,
     0,
     {}},
    {"putdata: bit 6 first clear on the 255th read",
     Routine::putdata,
     0x31,
     254,
     0,
     -1,
     {},
     true,
     0x31,
     255,
     {{0x330, 0x31, true}},
     0,
     0,
     {}},
    {"putdata(0x31) returns 0x31",
     Routine::putdata,
     0x31,
     0,
     0,
     -1,
     {},
     true,
     0x31,
     1,
     {{0x330, 0x31, true}},
     0,
     0,
     {}},
    {"putdata leaves interrupts off as it finds them",
     Routine::putdata,
     0x00,
     0,
     0,
     -1,
     {},
     false,
     0x00,
     1,
     {{0x330, 0x00, false}},
     0,
     0,
     {}},
    {"putcmd: bit 6 set on all 255 reads enables interrupts it never disabled",
     Routine::putcmd,
     0xFF,
     ALWAYS,
     1,
     0xFE,
     {},
     false,
     -1,
     255,
     {},
     0,
     0,
     {}},
    {"putcmd: bit 6 first clear on the 255th read",
     Routine::putcmd,
     0xFF,
     254,
     1,
     0xFE,
     {},
     true,
     0xFE,
     256,
     {{0x331, 0xFF, false}},
     1,
     1,
     {}},
    {"putcmd acknowledged at once",
     Routine::putcmd,
     0x3F,
     0,
     1,
     0xFE,
     {},
     true,
     0xFE,
     2,
     {{0x331, 0x3F, false}},
     1,
     1,
     {}},
    {"putcmd: another answer is consumed and lost",
     Routine::putcmd,
     0xFF,
     0,
     1,
     0x41,
     {},
     true,
     -1,
     2,
     {{0x331, 0xFF, false}},
     1,
     1,
     {}},
    {"putcmd: no answer within the poll limit",
     Routine::putcmd,
     0xFF,
     0,
     0,
     0xFE,
     {},
     true,
     -1,
     256,
     {{0x331, 0xFF, false}},
     0,
     1,
     {0xFE}},
    {"putcmd: answer on the last of the 255 reads",
     Routine::putcmd,
     0xFF,
     0,
     256,
     0xFE,
     {},
     true,
     0xFE,
     256,
     {{0x331, 0xFF, false}},
     1,
     1,
     {}},
    {"putcmd: answer one read after the poll limit stays waiting",
     Routine::putcmd,
     0xFF,
     0,
     257,
     0xFE,
     {},
     true,
     -1,
     256,
     {{0x331, 0xFF, false}},
     0,
     1,
     {0xFE}},
    {"getdata: a received 0xFF is 255, not the time-out",
     Routine::getdata,
     0,
     0,
     1,
     -1,
     {0xFF},
     true,
     255,
     1,
     {},
     1,
     0,
     {}},
    {"getdata: nothing within 255 reads",
     Routine::getdata,
     0,
     0,
     1,
     -1,
     {},
     true,
     -1,
     255,
     {},
     0,
     0,
     {}},
    {"getdata: byte shows on the 255th read",
     Routine::getdata,
     0,
     0,
     255,
     -1,
     {0x90, 0x3C},
     true,
     0x90,
     255,
     {},
     1,
     0,
     {0x3C}},
    {"getdata: byte shows one read too late",
     Routine::getdata,
     0,
     0,
     256,
     -1,
     {0x90},
     true,
     -1,
     255,
     {},
     0,
     0,
     {0x90}},
    {"getdata leaves interrupts off as it finds them",
     Routine::getdata,
     0,
     0,
     1,
     -1,
     {0x10},
     false,
     0x10,
     1,
     {},
     1,
     0,
     {}},
};

class PortRoutines : public ::testing::Test {
  protected:
    void SetUp() override {
        headless_host().reset();
        test::switch_on();
        test::empty_ports();
    }
};

TEST_F(PortRoutines, WaitsAnswersAndInterruptFlag) {
    for (const PortCase& t : port_cases) {
        SCOPED_TRACE(t.name);
        test::empty_ports();
        // A new card for each row, because the expected counts and writes are totals that start
        // from nothing.
        FakePort card;
        card.busy_until = t.busy_until;
        card.ready_from = t.ready_from;
        card.answer = t.answer;
        card.waiting.assign(t.waiting.begin(), t.waiting.end());
        card.install();
        // Set last before the call, so that the row's value is what the routine finds.
        test::pc().ports.interrupts = t.interrupts_before;

        int got = 0;
        switch (t.routine) {
        case Routine::putcmd:
            got = putcmd(t.value);
            break;
        case Routine::putdata:
            got = putdata(t.value);
            break;
        case Routine::getdata:
            got = getdata();
            break;
        }

        // The counts have to be checked before the extra getdata() below, which makes status and
        // data reads of its own.
        EXPECT_EQ(got, t.want);
        EXPECT_EQ(card.status_reads, t.want_status_reads);
        EXPECT_EQ(card.writes, t.want_writes);
        EXPECT_EQ(card.data_reads, t.want_data_reads);
        EXPECT_EQ(test::pc().ports.disable_count, t.want_disables);
        // putcmd turns interrupts on at its end even when it found them off and timed out before
        // disabling them; the other two must hand the flag back unchanged.
        bool want_interrupts = t.routine == Routine::putcmd ? true : t.interrupts_before;
        EXPECT_EQ(test::pc().ports.interrupts, want_interrupts);
        EXPECT_EQ(Bytes(card.waiting.begin(), card.waiting.end()), t.want_left);

        // What is left is what a following read sees: a consumed answer is gone.
        card.busy_until = 0;
        // The card's read count carries on from the call above, so 1 makes a byte still waiting
        // show at once, even in rows where it was never to appear or came too late.
        card.ready_from = 1;
        int next = getdata();
        // After an answer that came too late this read returns the 0xFE, as if it were data; after
        // the wrong answer 0x41, which putcmd took, it times out with -1.
        EXPECT_EQ(next, t.want_left.empty() ? -1 : t.want_left.front());
    }
}

} // namespace
} // namespace tw
