// The commands end to end: the real tonewright program against junosim on a
// pseudo-terminal, as an owner runs them. Capture takes all 128 patches at
// the wire rate, survives SIGKILL with what it had, and takes up the file
// again; restore puts a bank into a junosim whose memory was cleared, every
// slot verified; split, join, show and send on the files this makes.
#include "bank/bank.h"
#include "commands/console_host.h"
#include "commands/patch_listing.h"
#include "sim/hex_line.h"
#include "sim/juno.h"
#include "tests/support/e2e_editor.h"
#include "tests/support/e2e_jack.h"
#include "tests/support/e2e_journey.h"
#include "tests/support/e2e_process.h"
#include "tests/support/patch_files.h"
#include "tests/support/transport_junosim.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

namespace tw::test {
namespace {

PatchBody body_of(const JunoPanel& p) {
    PatchBody b{};
    for (int k = 0; k < 16; ++k)
        b[std::size_t(k)] = p.slider[std::size_t(k)];
    b[16] = p.sw1;
    b[17] = p.sw2;
    return b;
}

// junosim's memory at power-on, as a bank.
Bank factory_bank() {
    Bank b;
    for (int s = 0; s < BANK_SLOTS; ++s)
        b.slot[s] = body_of(juno_bank_patch(s));
    return b;
}

// Another bank of 128 patches, none as junosim's memory holds it.
Bank other_bank() {
    Bank b = factory_bank();
    for (int s = 0; s < BANK_SLOTS; ++s) {
        (*b.slot[s])[0] = std::uint8_t((s * 7 + 3) & 0x7F);
        (*b.slot[s])[15] = std::uint8_t(127 - s);
    }
    return b;
}

std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> lines;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

int exit_status(const std::optional<int>& st) {
    return st && WIFEXITED(*st) ? WEXITSTATUS(*st) : -1;
}

// tonewright with a command, in `dir`; standard input a pipe when asked.
struct Command {
    Child child;
    bool start(const TempDir& dir, const std::string& name, const std::vector<std::string>& args,
               bool input, const std::vector<std::pair<std::string, std::string>>& env = {}) {
        ChildOptions o;
        o.argv = {tonewright_program()};
        o.argv.insert(o.argv.end(), args.begin(), args.end());
        o.cwd = dir.path();
        o.env = env;
        o.env.push_back(quiet_leak_report());
        o.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
        o.stdin_pipe = input;
        o.out_path = dir / (name + ".out");
        o.err_path = dir / (name + ".err");
        std::string error;
        bool ok = child.start(o, error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }
    bool shows(const std::string& text, Millis timeout = 20s) {
        return poll_until([&] { return child.out().find(text) != std::string::npos; }, timeout,
                          5ms);
    }
};

struct Ran {
    int status;
    std::string out, err;
};

Ran run(const TempDir& dir, const std::vector<std::string>& args) {
    Command c;
    if (!c.start(dir, "run", args, false)) return {-1, "", ""};
    int st = exit_status(c.child.wait_exit(20s));
    return {st, c.child.out(), c.child.err()};
}

class WithJunosim : public ::testing::Test {
  protected:
    void SetUp() override {
        juno = std::make_unique<JunosimChild>(
            std::vector<std::string>{"--pty", "--link", dir / "juno", "--stay"});
        ASSERT_TRUE(juno->running());
        ASSERT_EQ(juno->line(), dir / "juno");
        port = "raw:" + dir / "juno";
    }
    // Capture into `bank` while junosim presses `presses`; its exit status.
    int capture(const std::string& bank, const std::string& presses, std::string* out = nullptr) {
        Command c;
        const std::string name = "capture" + std::to_string(++captures);
        if (!c.start(dir, name, {"capture", bank, "--midi", port}, true)) return -1;
        EXPECT_TRUE(c.shows("\n")) << c.child.out(); // its first line: the port is open
        juno->command(presses);
        int st = exit_status(c.child.wait_exit(30s));
        if (out) *out = c.child.out();
        EXPECT_EQ(c.child.err(), "");
        return st;
    }
    Bank read(const std::string& name) {
        BankRead r;
        std::string error;
        EXPECT_TRUE(load_bank(dir / name, r, error)) << error;
        return r.bank;
    }
    TempDir dir{"tw-commands"};
    std::unique_ptr<JunosimChild> juno;
    std::string port;
    int captures = 0;
};

TEST_F(WithJunosim, CaptureTakesAll128AtTheWireRateNoneLost) {
    std::string out;
    EXPECT_EQ(capture("b.syx", "press-all", &out), 0);
    Bytes file = read_file(dir / "b.syx");
    EXPECT_EQ(file.size(), 3072u);
    EXPECT_EQ(file, bank_bytes(factory_bank()));
    std::vector<std::string> lines = lines_of(out);
    ASSERT_EQ(lines.size(), 130u) << out; // waiting, 128 slots, summary
    EXPECT_EQ(lines[1], "A11 captured (1 of 128)");
    EXPECT_EQ(lines[128], "B88 captured (128 of 128)");
    EXPECT_EQ(lines[129], "b.syx: 128 of 128 slots (128 new, 0 replaced)");
}

TEST_F(WithJunosim, CaptureKilledAfterSlotNLeavesSlotsOneToNAndIsTakenUpAgain) {
    constexpr int n = 20;
    Command c;
    ASSERT_TRUE(c.start(dir, "capture", {"capture", "b.syx", "--midi", port}, true));
    ASSERT_TRUE(c.shows(" on raw:"));
    juno->command("press-all 10");
    ASSERT_TRUE(c.shows("(" + std::to_string(n) + " of 128)")) << c.child.out();
    c.child.signal(SIGKILL);
    c.child.wait_exit(10s);
    Bank kept = read("b.syx");
    const int held = kept.count();
    EXPECT_GE(held, n);
    Bank factory = factory_bank();
    for (int s = 0; s < BANK_SLOTS; ++s)
        EXPECT_EQ(kept.slot[s], s < held ? factory.slot[s] : std::nullopt) << slot_name(s);

    // Taken up again: the slots held are there already, the rest come in.
    std::string out;
    EXPECT_EQ(capture("b.syx", "press-all", &out), 0);
    EXPECT_EQ(out.rfind("resuming b.syx", 0), 0u) << out;
    // Slots that were held come again unchanged, if at all; the summary counts the rest.
    EXPECT_EQ(out.find("replaced:"), std::string::npos) << out;
    EXPECT_NE(out.find("b.syx: 128 of 128 slots (" + std::to_string(BANK_SLOTS - held) +
                       " new, 0 replaced)"),
              std::string::npos)
        << out;
    EXPECT_EQ(read("b.syx"), factory);
}

TEST_F(WithJunosim, CaptureSaysWhatEachDumpDidAndEndsWithItsInput) {
    Command c;
    ASSERT_TRUE(c.start(dir, "capture", {"capture", "b.syx", "--midi", port}, true));
    ASSERT_TRUE(c.shows(" on raw:"));
    for (const char* line : {"patch A11", "patch A11", "slider 1 99", "write A11", "patch A11",
                             "send f0 41 30 00 05 01 02 c0 01", "manual", "patch B88"})
        juno->command(line);
    ASSERT_TRUE(c.shows("B88 captured")) << c.child.out();
    c.child.close_stdin();
    EXPECT_EQ(exit_status(c.child.wait_exit(10s)), 0);
    std::vector<std::string> lines = lines_of(c.child.out());
    const std::vector<std::string> want = {
        "A11 captured (1 of 128)",
        "A11 again, unchanged (1 of 128)",
        "A11 replaced: it differed from the stored patch (1 of 128)",
        "a patch dump that is cut short (7 of 24 bytes, then another message): not stored (1 of "
        "128)",
        "a manual-mode patch (MANUAL), which has no slot: not stored (1 of 128)",
        "B88 captured (2 of 128)",
        "b.syx: 2 of 128 slots (2 new, 1 replaced)",
    };
    ASSERT_EQ(lines.size(), want.size() + 1) << c.child.out();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), want);
    Bank kept = read("b.syx");
    PatchBody a11 = body_of(juno_bank_patch(0));
    a11[0] = 99;
    EXPECT_EQ(kept.slot[0], a11);
}

TEST_F(WithJunosim, CaptureEndsOnSigtermWithASummaryAndFailsWhenThePortIsGoneForGood) {
    Command c;
    ASSERT_TRUE(c.start(dir, "capture", {"capture", "b.syx", "--midi", port}, true));
    ASSERT_TRUE(c.shows(" on raw:"));
    juno->command("patch A17");
    ASSERT_TRUE(c.shows("A17 captured"));
    c.child.signal(SIGTERM);
    EXPECT_EQ(exit_status(c.child.wait_exit(10s)), 0);
    EXPECT_EQ(lines_of(c.child.out()).back(), "b.syx: 1 of 128 slots (1 new, 0 replaced)");

    Command again;
    ASSERT_TRUE(again.start(dir, "again", {"capture", "b.syx", "--midi", port}, true));
    ASSERT_TRUE(again.shows("resuming b.syx"));
    juno.reset(); // junosim ends, and its pseudo-terminal with it
    EXPECT_EQ(exit_status(again.child.wait_exit(30s)), 1) << again.child.out();
    EXPECT_EQ(again.child.err(), "tonewright capture: the MIDI port " + port + " is gone\n");
    EXPECT_EQ(read("b.syx").count(), 1); // nothing captured is lost
}

// Restore with junosim doing what the owner is told: WRITE, then the patch
// button, whose dump verifies the slot.
TEST_F(WithJunosim, RestoreIntoAClearedMemoryEverySlotVerified) {
    const Bank bank = other_bank();
    std::string error;
    ASSERT_TRUE(save_bank(dir / "r.syx", bank, error)) << error;
    juno->command("clear");
    Command r;
    ASSERT_TRUE(r.start(dir, "restore", {"restore", "r.syx", "--midi", port}, true));
    std::size_t done = 0;
    bool ended = poll_until(
        [&] {
            std::vector<std::string> lines = lines_of(r.child.out());
            for (; done < lines.size(); ++done) {
                const std::string& l = lines[done];
                if (l.size() > 4 && l.substr(3, 6) == " sent:") {
                    juno->line(); // the patch send has reached it: WRITE stores it
                    juno->command("write " + l.substr(0, 3));
                    juno->command("patch " + l.substr(0, 3));
                }
            }
            return !r.child.running();
        },
        60s, 2ms);
    ASSERT_TRUE(ended) << r.child.out();
    EXPECT_EQ(exit_status(r.child.wait_exit(1s)), 0);
    std::vector<std::string> lines = lines_of(r.child.out());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "restore: 128 sent, 128 verified, 0 skipped");
    EXPECT_EQ(lines[0], "A11 sent: press WRITE, then patch button A11");
    EXPECT_EQ(lines[1], "A11 verified");
    EXPECT_EQ(r.child.err(), "");

    // junosim's memory now is the bank: pressing every button gives it back.
    EXPECT_EQ(capture("back.syx", "press-all"), 0);
    EXPECT_EQ(read("back.syx"), bank);
}

TEST_F(WithJunosim, RestoreKeysAndAWrongPatchSentAgain) {
    Bank bank;
    for (int s : {0, 1, 2, 3})
        bank.slot[s] = other_bank().slot[s];
    std::string error;
    ASSERT_TRUE(save_bank(dir / "r.syx", bank, error)) << error;
    Command r;
    ASSERT_TRUE(
        r.start(dir, "restore", {"restore", "r.syx", "--midi", port, "--channel", "3"}, true));
    ASSERT_TRUE(r.shows("A11 sent: press WRITE, then patch button A11"));
    // The patch send went out on channel 3.
    PatchMessage send = send_message(3, *bank.slot[0]);
    EXPECT_EQ(juno->line(), hex_line(std::vector<std::uint8_t>(send.begin(), send.end())));
    juno->command("patch B11"); // the wrong button: B11's patch is not A11's
    ASSERT_TRUE(r.shows("A11: the synthesizer sent B11's patch; sending it again"));
    ASSERT_TRUE(r.child.write_line("")); // Enter
    ASSERT_TRUE(r.shows("A11 moved on unverified"));
    ASSERT_TRUE(r.shows("A12 sent:"));
    ASSERT_TRUE(r.child.write_line("s"));
    ASSERT_TRUE(r.shows("A12 skipped"));
    ASSERT_TRUE(r.shows("A13 sent:"));
    ASSERT_TRUE(r.child.write_line("q"));
    EXPECT_EQ(exit_status(r.child.wait_exit(10s)), 0);
    EXPECT_EQ(lines_of(r.child.out()).back(),
              "restore: 3 sent, 0 verified, 1 skipped (stopped at A13)");
}

TEST_F(WithJunosim, SendOnePatchOfABankAsF6SendsIt) {
    std::string error;
    ASSERT_TRUE(save_bank(dir / "b.syx", other_bank(), error)) << error;
    Ran r = run(dir, {"send", "b.syx", "--patch", "B37", "--midi", port, "--channel", "16"});
    EXPECT_EQ(r.status, 0) << r.err;
    int b37 = 0;
    ASSERT_TRUE(slot_of("B37", b37));
    PatchMessage send = send_message(16, *other_bank().slot[b37]);
    EXPECT_EQ(juno->line(), hex_line(std::vector<std::uint8_t>(send.begin(), send.end())));
    Ran many = run(dir, {"send", "b.syx", "--midi", port});
    EXPECT_EQ(many.status, 2);
    EXPECT_NE(many.err.find("holds 128 patches: name one with --patch A11"), std::string::npos);
}

// Once through JACK: junosim's virtual port pair on a JACK server of the
// test's own, found by its name as --list-ports prints it.
TEST(CommandsThroughJack, CaptureAll128ThenRestoreTwoSlotsVerified) {
    std::string why = jack_unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    PrivateJack jack;
    std::string error;
    ASSERT_TRUE(jack.start(error)) << error;
    TempDir dir("tw-jack-bank");
    Junosim juno;
    ASSERT_TRUE(juno.start(dir.path(), "junosim", "--virtual", "", jack.env(), error)) << error;
    ASSERT_EQ(juno.port(), "virtual JUNOSIM (JACK)");

    Command c;
    ASSERT_TRUE(
        c.start(dir, "capture", {"capture", "b.syx", "--midi", "JUNOSIM"}, true, jack.env()));
    ASSERT_TRUE(c.shows("\n")) << c.child.err();
    juno.command("press-all");
    EXPECT_EQ(exit_status(c.child.wait_exit(30s)), 0) << c.child.err();
    EXPECT_EQ(read_file(dir / "b.syx"), bank_bytes(factory_bank()));

    ASSERT_TRUE(save_bank(dir / "r.syx", other_bank(), error)) << error;
    juno.command("clear");
    Command r;
    ASSERT_TRUE(r.start(dir, "restore", {"restore", "r.syx", "--from", "B87", "--midi", "JUNOSIM"},
                        true, jack.env()));
    std::size_t received = juno.received().size();
    for (const char* slot : {"B87", "B88"}) {
        ASSERT_TRUE(r.shows(std::string(slot) + " sent:")) << r.child.out() << r.child.err();
        // JACK delivers the patch send in its next cycle: WRITE once it is there.
        ASSERT_TRUE(poll_until([&] { return juno.received().size() == received + 1; }, 10s));
        ++received;
        juno.command(std::string("write ") + slot);
        juno.command(std::string("patch ") + slot);
        ASSERT_TRUE(r.shows(std::string(slot) + " verified")) << r.child.out();
    }
    EXPECT_EQ(exit_status(r.child.wait_exit(10s)), 0);
    EXPECT_EQ(lines_of(r.child.out()).back(), "restore: 2 sent, 2 verified, 0 skipped");
}

// The editor with --bank, in its window: the screen is the editor's own at
// every step (the twin runs without a bank), and every dump that arrives is
// in the bank file, also one that receive mode off keeps off the screen.
using EditorWithABank = WindowTest;

std::function<::testing::AssertionResult(JourneyRun&)> bank_holds(std::vector<int> slots) {
    return [slots](JourneyRun& run) -> ::testing::AssertionResult {
        Bank want;
        for (int s : slots)
            want.slot[s] = factory_bank().slot[s];
        Bytes expected = bank_bytes(want);
        if (poll_until([&] { return read_file(run.dir / "b.syx") == expected; }, 10s))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "b.syx holds " << read_file(run.dir / "b.syx").size() << " bytes, not the "
               << expected.size() << " of slots " << ::testing::PrintToString(slots);
    };
}

TEST_F(EditorWithABank, EveryDumpTakenIsStoredInItsSlot) {
    JourneyOptions o;
    o.editor_args = {"--bank", "b.syx"};
    Step a12 = synth("patch button A12", "patch A12");
    a12.check = bank_holds({1});
    Step b88 = synth("receive mode off: not shown, but backed up", "patch B88");
    b88.check = bank_holds({1, 127});
    Step a11 = synth("receive mode on: shown and backed up", "patch A11");
    a11.check = bank_holds({0, 1, 127});
    run_journey({keys("start", {"space"}), a12, keys("F5: receive mode off", {"F5"}), b88,
                 keys("F5: receive mode on", {"F5"}), a11},
                o);
}

TEST(BankFiles, SplitThenJoinGivesTheSameBytes) {
    TempDir dir("tw-split");
    std::string error;
    const Bank bank = other_bank();
    ASSERT_TRUE(save_bank(dir / "b.syx", bank, error)) << error;
    Ran split = run(dir, {"split", "b.syx", "patches"});
    ASSERT_EQ(split.status, 0) << split.err;
    EXPECT_EQ(split.out, "b.syx: 128 patch files in patches\n");
    // Each exactly as the editor saves a patch: channel and patch number 0.
    int b45 = 0;
    ASSERT_TRUE(slot_of("B45", b45));
    PatchMessage file = patch_file_message(*bank.slot[b45]);
    EXPECT_EQ(read_file(dir / "patches/B45.jno"), Bytes(file.begin(), file.end()));

    Ran again = run(dir, {"split", "b.syx", "patches"});
    EXPECT_EQ(again.status, 2);
    EXPECT_EQ(again.err,
              "tonewright split: patches/A11.jno exists: not replaced; nothing written\n");

    std::filesystem::rename(dir / "patches/A12.jno", dir / "patches/a12.JNO"); // any case
    write_file(dir / "patches/notes.txt", {'h', 'i'});
    Ran join = run(dir, {"join", "patches", "c.syx"});
    ASSERT_EQ(join.status, 0) << join.err;
    EXPECT_EQ(join.err, "tonewright join: patches/notes.txt: not named by a slot (A11.jno .. "
                        "B88.jno): skipped\n");
    EXPECT_EQ(read_file(dir / "c.syx"), read_file(dir / "b.syx"));

    Ran over = run(dir, {"join", "patches", "c.syx"});
    EXPECT_EQ(over.status, 2);
    EXPECT_EQ(over.err, "tonewright join: c.syx exists: not replaced\n");
    write_file(dir / "patches/A12.jno", read_file(dir / "patches/A13.jno"));
    Ran twice = run(dir, {"join", "patches", "d.syx"});
    EXPECT_EQ(twice.status, 2);
    EXPECT_NE(twice.err.find("are both A12; nothing written"), std::string::npos) << twice.err;
    EXPECT_FALSE(file_exists(dir / "d.syx"));
}

TEST(BankFiles, ShowPrintsTheListingOfF7OrALineASlot) {
    TempDir dir("tw-show");
    write_file(dir / "PIANO1.jno", patch_file(10, 0x4A, 0x19));
    Ran one = run(dir, {"show", "PIANO1.jno"});
    ASSERT_EQ(one.status, 0) << one.err;
    BankRead r;
    std::string error;
    ASSERT_TRUE(load_bank(dir / "PIANO1.jno", r, error));
    ConsoleHost host;
    EXPECT_EQ(one.out, patch_listing(host, *r.bank.slot[0], "PIANO1"));
    std::vector<std::string> lines = lines_of(one.out);
    ASSERT_EQ(lines.size(), 27u) << one.out;
    EXPECT_EQ(lines[2], " INSTRUMENT NAME - PIANO1 ");
    EXPECT_EQ(lines[3], " LFO Rate  = 10");
    EXPECT_EQ(lines[26], " PWM       = MAN ");

    ASSERT_TRUE(save_bank(dir / "b.syx", factory_bank(), error)) << error;
    Ran bank = run(dir, {"show", "b.syx"});
    ASSERT_EQ(bank.status, 0) << bank.err;
    lines = lines_of(bank.out);
    ASSERT_EQ(lines.size(), 128u);
    EXPECT_EQ(lines[0], "A11   30   0   0   0   0  40   8  72   0  50  70  18  56  80  28  30  "
                        "Chorus OFF, Sawtooth ON, Pulse OFF, Range 8, HP Filter 2, VCA ENV, ENV +, "
                        "PWM LFO");
    Ran slot = run(dir, {"show", "b.syx", "--patch", "a12"});
    EXPECT_EQ(lines_of(slot.out).size(), 27u);
    EXPECT_EQ(lines_of(slot.out)[2], " INSTRUMENT NAME - b ");
}

struct Refused {
    const char* why;
    std::vector<std::string> args;
    int status;
    const char* named; // the one line on standard error names this
};

const Refused refused[] = {
    {"a command without its file", {"capture"}, 2, "missing argument"},
    {"an unknown option", {"show", "b.syx", "--bogus"}, 2, "--bogus"},
    {"a slot that is none", {"send", "b.syx", "--patch", "C11"}, 2, "C11"},
    {"a channel of 17", {"restore", "b.syx", "--channel", "17"}, 2, "17"},
    {"a port option for show", {"show", "b.syx", "--midi", "sim"}, 2, "--midi"},
    {"a file that is not there", {"show", "none.syx"}, 2, "none.syx"},
    {"a bank that is cut short", {"restore", "cut.syx", "--midi", "sim"}, 2, "byte 24"},
    {"split of a bad bank writes nothing", {"split", "cut.syx", "out"}, 2, "cut.syx: byte 24"},
    {"a port that is not there",
     {"capture", "new.syx", "--midi", "raw:/nonexistent/midi0"},
     2,
     "/nonexistent/midi0"},
    {"a slot the bank does not hold", {"show", "one.syx", "--patch", "B88"}, 2, "no patch in B88"},
    {"the editor with a bank that is no bank", {"--bank", "cut.syx"}, 2, "cut.syx: byte 24"},
    {"capture into a bank that is no bank",
     {"capture", "cut.syx", "--midi", "sim"},
     2,
     "cut.syx: byte 24"},
};

TEST(BankFiles, BadArgumentsPortsAndFilesGetOneLineAndStatusTwo) {
    TempDir dir("tw-refused");
    write_file(dir / "cut.syx", [] {
        PatchMessage m = dump_message(0, PatchBody{});
        Bytes b(m.begin(), m.end());
        b.insert(b.end(), m.begin(), m.begin() + 10);
        return b;
    }());
    write_file(dir / "one.syx", patch_file(1, 0, 0));
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.why);
        Ran r = run(dir, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    }
    EXPECT_EQ(read_file(dir / "cut.syx").size(), 34u); // nothing written over it
    EXPECT_FALSE(file_exists(dir / "out"));
    EXPECT_FALSE(file_exists(dir / "new.syx"));
    for (const char* name : {"capture", "restore", "send", "split", "join", "show"}) {
        Ran help = run(dir, {name, "--help"});
        EXPECT_EQ(help.status, 0) << name;
        EXPECT_EQ(help.out.rfind(std::string("Usage: tonewright ") + name, 0), 0u) << help.out;
    }
}

} // namespace
} // namespace tw::test
