// The commands end to end: the real tonewright program against junosim on a
// pseudo-terminal, as an owner runs them. Capture takes all 128 patches at
// the wire rate, survives SIGKILL with what it had, and takes up the file
// again; restore puts a bank into a junosim whose memory was cleared, every
// slot verified; split, join, show and send on the files this makes.
#include "bank/bank.h"
#include "commands/patch_listing.h"
#include "host/console/console_host.h"
#include "sim/hex_line.h"
#include "sim/juno.h"
#include "tests/support/command_run.h"
#include "tests/support/e2e_editor.h"
#include "tests/support/e2e_jack.h"
#include "tests/support/e2e_journey.h"
#include "tests/support/e2e_process.h"
#include "tests/support/library_damage.h"
#include "tests/support/patch_files.h"
#include "tests/support/transport_junosim.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <vector>

namespace tw::test {
namespace {

using Ran = CommandResult;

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
    // What the owner does for each slot restore sends: WRITE, then the patch
    // button, whose dump verifies the slot. True when restore ended in time.
    bool do_as_restore_says(Command& r) {
        std::size_t done = 0;
        return poll_until(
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
    }
    // A bank of four patches (other_bank's A11 to A14), saved as `name`.
    void save_four_patches(const std::string& name, Bank& bank) {
        for (int s : {0, 1, 2, 3})
            bank.slot[s] = other_bank().slot[s];
        std::string error;
        ASSERT_TRUE(save_bank(dir / name, bank, error)) << error;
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
    // junosim ends, and its pseudo-terminal with it. Its link goes first: left
    // behind, it could name a new terminal of another program that takes the
    // freed /dev/pts number, which capture would open again.
    std::filesystem::remove(dir / "juno");
    juno.reset();
    EXPECT_EQ(exit_status(again.child.wait_exit(30s)), 1) << again.child.out();
    EXPECT_EQ(again.child.err(), "tonewright capture: the MIDI port " + port + " is gone\n");
    EXPECT_EQ(read("b.syx").count(), 1); // nothing captured is lost
}

// Capture on a terminal of its own (standard input and output a
// pseudo-terminal, as in a terminal window): both banks as grids, the last
// slot marked apart, the count; Ctrl+C ends it with the summary.
struct TerminalCommand {
    pid_t pid = -1;
    int master = -1;
    std::string seen; // everything it wrote, the terminal's \r taken out

    bool start(const TempDir& dir, const std::vector<std::string>& args) {
        // All that the child needs is made before the fork: after it, only
        // chdir and execve.
        std::vector<std::string> words = {tonewright_program()};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<std::string> env_words;
        const auto leak = quiet_leak_report();
        for (char** e = environ; *e; ++e) {
            std::string v = *e;
            if (v.rfind("DISPLAY=", 0) != 0 && v.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
                v.rfind(leak.first + "=", 0) != 0)
                env_words.push_back(v);
        }
        env_words.push_back(leak.first + "=" + leak.second);
        env_words.push_back("TERM=xterm");
        std::vector<char*> argv, envp;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        for (std::string& w : env_words)
            envp.push_back(w.data());
        envp.push_back(nullptr);
        const std::string cwd = dir.path();
        winsize size{40, 100, 0, 0};
        pid = forkpty(&master, nullptr, nullptr, &size);
        if (pid == 0) {
            if (chdir(cwd.c_str()) == 0) execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        return pid > 0;
    }
    void read_some(int ms) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return;
        char buf[4096];
        ssize_t n = ::read(master, buf, sizeof buf);
        for (ssize_t k = 0; k < n; ++k)
            if (buf[k] != '\r') seen += buf[k];
    }
    bool shows(const std::string& text) {
        return poll_until(
            [&] {
                read_some(20);
                return seen.find(text) != std::string::npos;
            },
            20s, 1ms);
    }
    // The last screen drawn: what follows the last "cursor home, clear".
    std::vector<std::string> screen() const {
        const std::size_t at = seen.rfind("\033[H\033[J");
        return lines_of(at == std::string::npos ? seen : seen.substr(at + 6));
    }
    int wait_exit() {
        int status = 0;
        bool ended = poll_until(
            [&] {
                read_some(20);
                return waitpid(pid, &status, WNOHANG) == pid;
            },
            10s, 1ms);
        if (!ended) return -1;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~TerminalCommand() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (master >= 0) ::close(master);
    }
};

TEST_F(WithJunosim, CaptureOnATerminalShowsBothBanksAsGridsAndEndsOnCtrlC) {
    TerminalCommand t;
    ASSERT_TRUE(t.start(dir, {"capture", "b.syx", "--midi", port}));
    ASSERT_TRUE(t.shows("waiting for patch dumps on raw:")) << t.seen;
    juno->command("patch A17");
    ASSERT_TRUE(t.shows("A17 captured    1 of 128")) << t.seen;
    juno->command("patch B88");
    ASSERT_TRUE(t.shows("B88 captured    2 of 128")) << t.seen;
    const std::vector<std::string> want = {
        "tonewright capture: b.syx   press the patch buttons in turn; Ctrl+C ends",
        "",
        "  Bank A  1 2 3 4 5 6 7 8      Bank B  1 2 3 4 5 6 7 8",
        "      1  . . . . . . # .           1  . . . . . . . .",
        "      2  . . . . . . . .           2  . . . . . . . .",
        "      3  . . . . . . . .           3  . . . . . . . .",
        "      4  . . . . . . . .           4  . . . . . . . .",
        "      5  . . . . . . . .           5  . . . . . . . .",
        "      6  . . . . . . . .           6  . . . . . . . .",
        "      7  . . . . . . . .           7  . . . . . . . .",
        "      8  . . . . . . . .           8  . . . . . . . @",
        "",
        "  B88 captured    2 of 128",
    };
    EXPECT_EQ(t.screen(), want) << t.seen;
    // No plain line a slot on a terminal.
    EXPECT_EQ(t.seen.find("A17 captured (1 of 128)"), std::string::npos) << t.seen;

    ASSERT_EQ(::write(t.master, "\x03", 1), 1); // Ctrl+C: the terminal sends SIGINT
    EXPECT_EQ(t.wait_exit(), 0) << t.seen;
    // After the "^C" that the terminal itself echoes.
    const std::string summary = "b.syx: 2 of 128 slots (2 new, 0 replaced)";
    const std::string last = t.screen().back();
    EXPECT_EQ(last.substr(last.size() - std::min(last.size(), summary.size())), summary) << t.seen;
    Bank kept = read("b.syx");
    EXPECT_EQ(kept.count(), 2);
    EXPECT_EQ(kept.slot[6], factory_bank().slot[6]);
    EXPECT_EQ(kept.slot[127], factory_bank().slot[127]);
}

// A write that fails at run time (the disk full: here the file size limit)
// ends capture with status 1, and the file keeps every slot written before.
// The bank file is the backup: a library that cannot be opened or written
// is said once on standard error, and capture writes its bank as it would
// without one and ends with the status of the capture; restore, send, show,
// split and join do their work without a word about it.
TEST_F(WithJunosim, ALibraryThatCannotBeWrittenStopsNoBackup) {
    write_file(dir / "home-is-a-file", {'x'});
    // A page in the middle of a library of 128 patches damaged.
    const std::string damaged = dir / "damaged.sqlite";
    write_file(dir / "f.syx", bank_bytes(other_bank()));
    ASSERT_EQ(run_program({tonewright_program(), "import", dir / "f.syx", "--library", damaged},
                          30s, {quiet_leak_report()})
                  .status,
              0);
    Bytes bytes = read_file(damaged);
    ASSERT_TRUE(damage_middle_page(bytes));
    write_file(damaged, bytes);
    // A library another program holds locked for the whole capture.
    const std::string held = dir / "held.sqlite";
    ASSERT_EQ(run_program({tonewright_program(), "import", dir / "f.syx", "--library", held}, 30s,
                          {quiet_leak_report()})
                  .status,
              0);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> env;
        std::string says;
        bool hold = false;
    } cases[] = {
        {"a home in which the library's folder cannot be made",
         {{"HOME", dir / "home-is-a-file"}, {"XDG_DATA_HOME", ""}, {"TONEWRIGHT_LIBRARY", ""}},
         "tonewright capture: " + dir / "home-is-a-file/.local/share/tonewright/library.sqlite" +
             ": its folder cannot be made (Not a directory); the capture goes on into b.syx "
             "only\n"},
        {"a damaged library",
         {{"TONEWRIGHT_LIBRARY", damaged}},
         "tonewright capture: " + damaged + ": the library is damaged ("},
        // Told at the first dump, after its ten seconds; the dumps after it
        // are not held up again.
        {"a library another program holds",
         {{"TONEWRIGHT_LIBRARY", held}},
         "tonewright capture: " + held +
             ": another program kept the library locked for 10 seconds; nothing was changed, try "
             "again; the "
             "capture goes on into b.syx only\n",
         true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string r = std::to_string(++round); // each its own output files
        std::filesystem::remove(dir / "b.syx");
        sqlite3* other = nullptr;
        if (c.hold) {
            ASSERT_EQ(sqlite3_open(held.c_str(), &other), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        Command cap;
        ASSERT_TRUE(
            cap.start(dir, "capture" + r, {"capture", "b.syx", "--midi", port}, true, c.env));
        ASSERT_TRUE(cap.shows(" on raw:")) << cap.child.err();
        for (const char* slot : {"A11", "A12", "A13", "A14", "A15"})
            juno->command(std::string("patch ") + slot);
        // Ten seconds for the first dump's wait at most, not ten for each.
        ASSERT_TRUE(cap.shows("A15 captured", 25s)) << cap.child.out() << cap.child.err();
        cap.child.close_stdin();
        EXPECT_EQ(exit_status(cap.child.wait_exit(30s)), 0) << cap.child.err();
        if (other) {
            sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        }
        EXPECT_EQ(read("b.syx").count(), 5) << cap.child.out() << cap.child.err();
        const std::string err = cap.child.err();
        EXPECT_EQ(err.rfind(c.says, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(read_file(damaged), bytes);

        // The others, which read the library only for lib:NAME and lib:ID.
        write_file(dir / "r.syx", bank_bytes(other_bank()));
        Command restore;
        ASSERT_TRUE(restore.start(dir, "restore" + r,
                                  {"restore", "r.syx", "--from", "B87", "--midi", port}, true,
                                  c.env));
        ASSERT_TRUE(do_as_restore_says(restore)) << restore.child.out() << restore.child.err();
        EXPECT_EQ(exit_status(restore.child.wait_exit(10s)), 0)
            << restore.child.out() << restore.child.err();
        EXPECT_NE(restore.child.out().find("B88 verified"), std::string::npos)
            << restore.child.out();
        EXPECT_EQ(restore.child.err(), "");
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"send", "b.syx", "--patch", "A12", "--midi", port},
              {"show", "b.syx"},
              {"split", "b.syx", "split"},
              {"join", "split", "joined.syx"}}) {
            SCOPED_TRACE(args[0]);
            Command other;
            ASSERT_TRUE(other.start(dir, args[0] + r, args, false, c.env));
            EXPECT_EQ(exit_status(other.child.wait_exit(30s)), 0) << other.child.err();
            EXPECT_EQ(other.child.err(), "");
        }
        EXPECT_EQ(read_file(dir / "joined.syx"), read_file(dir / "b.syx"));
        std::filesystem::remove_all(dir / "split");
        std::filesystem::remove(dir / "joined.syx");
    }
}

TEST_F(WithJunosim, CaptureWhoseWriteFailsEndsWithStatusOneKeepingTheSlotsBefore) {
    Command c;
    ChildOptions o;
    // The limit for capture alone (its standard output goes through cat, which
    // has none), with SIGXFSZ ignored so that the write past it fails with
    // EFBIG instead of killing it; its exit status into the file "status".
    o.argv = {"/bin/sh",
              "-c",
              "( (ulimit -f 1 && trap '' XFSZ && exec \"$0\" \"$@\"); echo $? >status ) | cat",
              tonewright_program(),
              "capture",
              "b.syx",
              "--midi",
              port,
              "--no-library"};
    o.cwd = dir.path();
    o.env = {quiet_leak_report()};
    o.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
    o.stdin_pipe = true;
    o.out_path = dir / "capture.out";
    o.err_path = dir / "capture.err";
    std::string error;
    ASSERT_TRUE(c.child.start(o, error)) << error;
    ASSERT_TRUE(c.shows(" on raw:")) << c.child.err();
    juno->command("press-all");
    EXPECT_EQ(exit_status(c.child.wait_exit(30s)), 0) << c.child.out() << c.child.err();
    const Bytes status = read_file(dir / "status");
    EXPECT_EQ(std::string(status.begin(), status.end()), "1\n") << c.child.out();
    const Bank kept = read("b.syx");
    const int n = kept.count();
    EXPECT_GT(n, 0);
    EXPECT_LT(n, BANK_SLOTS);
    EXPECT_EQ(c.child.err(), "tonewright capture: cannot write b.syx: File too large; the file "
                             "keeps the " +
                                 std::to_string(n) + " of 128 slots written before\n");
    const Bank factory = factory_bank();
    for (int s = 0; s < BANK_SLOTS; ++s)
        EXPECT_EQ(kept.slot[s], s < n ? factory.slot[s] : std::nullopt) << slot_name(s);
    EXPECT_EQ(lines_of(c.child.out()).back(), "b.syx: " + std::to_string(n) + " of 128 slots (" +
                                                  std::to_string(n) + " new, 0 replaced)");
    // No temporary file of the failed write is left behind.
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().find("b.syx") != std::string::npos ||
            e.path().filename().string().rfind(".", 0) == 0)
            left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"b.syx"});
}

// Restore with the test as the synthesizer, on a pseudo-terminal of its own.
class RestorePacing : public ::testing::Test {
  protected:
    void SetUp() override {
        int slave = -1;
        char name[256];
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        // Not inherited: restore would hold the line open through its own copy.
        fcntl(master, F_SETFD, FD_CLOEXEC);
        fcntl(slave, F_SETFD, FD_CLOEXEC);
        // Through a link of its own, which goes with the line: a new terminal of
        // another program may take the freed /dev/pts number at once.
        std::filesystem::create_symlink(name, dir / "line");
        std::string error;
        ASSERT_TRUE(save_bank(dir / "r.syx", bank, error)) << error;
        ASSERT_TRUE(r.start(dir, "restore", {"restore", "r.syx", "--midi", port}, true));
        ::close(slave); // restore has its own; the line ends when the master closes
    }
    void TearDown() override {
        if (master >= 0) ::close(master);
    }
    // `n` dumps of B11's patch, none of them A11's, in one burst.
    void send_wrong_dumps(int n) {
        Bytes burst;
        for (int k = 0; k < n; ++k) {
            PatchMessage d = dump_message(64, *bank.slot[64]);
            burst.insert(burst.end(), d.begin(), d.end());
        }
        ASSERT_EQ(::write(master, burst.data(), burst.size()), ssize_t(burst.size()));
    }
    TempDir dir{"tw-restore-pace"};
    const std::string port = "raw:" + dir / "line";
    const Bank bank = other_bank();
    int master = -1;
    Command r;
};

// Ten wrong dumps in one burst make ten sends again, never two closer than
// 20 ms; then the synthesizer goes away and restore ends with status 1.
TEST_F(RestorePacing, SendsNeverCloserThan20msAndAPortGoneEndsWithStatusOne) {
    Bytes got;
    auto read_line_until = [&](std::size_t n) { return read_until(master, got, n, 20s); };
    ASSERT_TRUE(read_line_until(24)) << r.child.out() << r.child.err();
    PatchMessage a11 = send_message(1, *bank.slot[0]);
    EXPECT_EQ(got, Bytes(a11.begin(), a11.end()));

    constexpr int wrong = 10;
    const auto t0 = std::chrono::steady_clock::now();
    send_wrong_dumps(wrong);
    ASSERT_TRUE(read_line_until(24 * (1 + wrong))) << r.child.out() << r.child.err();
    const auto took = std::chrono::steady_clock::now() - t0;
    // The first send again follows the burst; each later one at least 20 ms after the one before.
    EXPECT_GE(took, (wrong - 1) * 20ms);
    for (int k = 0; k <= wrong; ++k)
        EXPECT_EQ(Bytes(got.begin() + 24 * k, got.begin() + 24 * (k + 1)),
                  Bytes(a11.begin(), a11.end()))
            << k;
    ASSERT_TRUE(r.shows("A11: the synthesizer sent B11's patch; sending it again"));

    ::close(master); // the synthesizer's line is gone
    master = -1;
    std::filesystem::remove(dir / "line");
    EXPECT_EQ(exit_status(r.child.wait_exit(30s)), 1) << r.child.out();
    EXPECT_EQ(r.child.err(), "tonewright restore: the MIDI port " + port + " is gone\n");
    EXPECT_EQ(lines_of(r.child.out()).back(),
              "restore: 1 sent, 0 verified, 0 moved on unverified, 0 skipped (stopped at A11)");
}

// q typed while a burst of wrong dumps is being answered, one paced send
// each: it is read between the sends and ends the restore there, not after
// the whole run of sends.
TEST_F(RestorePacing, QuitIsTakenBetweenThePacedSendsAgain) {
    ASSERT_TRUE(r.shows("A11 sent:"));
    constexpr int wrong = 100; // 100 sends again: 2.8 s at one each 27.7 ms
    send_wrong_dumps(wrong);
    ASSERT_TRUE(r.shows("A11: the synthesizer sent B11's patch; sending it again"));
    ASSERT_TRUE(r.child.write_line("q"));
    EXPECT_EQ(exit_status(r.child.wait_exit(20s)), 0);
    EXPECT_EQ(lines_of(r.child.out()).back(),
              "restore: 1 sent, 0 verified, 0 moved on unverified, 0 skipped (stopped at A11)");
    Bytes got;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) break;
        std::uint8_t buf[4096];
        ssize_t k = ::read(master, buf, sizeof buf);
        if (k <= 0) break;
        got.insert(got.end(), buf, buf + k);
    }
    // The first send and a few again before q was read; never the whole run.
    EXPECT_GE(got.size(), 24u);
    EXPECT_LT(got.size() / 24, std::size_t(1 + wrong / 2)) << got.size() / 24 << " sends";
}

// A bank arranged in the patch library, exported as a bank file and
// restored from the library straight into a junosim whose memory was cleared.
TEST_F(WithJunosim, ABankArrangedInTheLibraryExportsAndRestoresVerified) {
    std::string error;
    ASSERT_TRUE(save_bank(dir / "r.syx", other_bank(), error)) << error;
    const std::vector<std::string> with = {"--library", dir / "library.sqlite"};
    auto ok = [&](std::vector<std::string> args) {
        args.insert(args.end(), with.begin(), with.end());
        Ran r = run(dir, args);
        EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
    };
    ok({"import", "r.syx"});
    ok({"bank", "new", "set"});
    ok({"bank", "put", "set", "A11", "r.syx:B88"});
    ok({"bank", "put", "set", "A13", "r.syx:A11"});
    ok({"bank", "swap", "set", "A11", "A12"});
    ok({"bank", "export", "set", "set.syx"});
    Bank expected;
    expected.slot[1] = other_bank().slot[127];
    expected.slot[2] = other_bank().slot[0];
    EXPECT_EQ(read("set.syx"), expected);

    juno->command("clear");
    Command r;
    std::vector<std::string> args = {"restore", "lib:set", "--midi", port};
    args.insert(args.end(), with.begin(), with.end());
    ASSERT_TRUE(r.start(dir, "restore", args, true));
    ASSERT_TRUE(do_as_restore_says(r)) << r.child.out();
    EXPECT_EQ(exit_status(r.child.wait_exit(1s)), 0) << r.child.err();
    std::vector<std::string> lines = lines_of(r.child.out());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "lib:set: 2 slots to restore, A12 to A13, on MIDI channel 1 "
                             "(the library keeps no channel; --channel chooses)");
    EXPECT_EQ(lines.back(), "restore: 2 sent, 2 verified, 0 moved on unverified, 0 skipped");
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
    ASSERT_TRUE(do_as_restore_says(r)) << r.child.out();
    EXPECT_EQ(exit_status(r.child.wait_exit(1s)), 0);
    std::vector<std::string> lines = lines_of(r.child.out());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "restore: 128 sent, 128 verified, 0 moved on unverified, 0 skipped");
    // What it does and its keys once, then each slot with how far it is.
    EXPECT_EQ(lines[0], "r.syx: 128 slots to restore, A11 to B88, on MIDI channel 1 (the channel "
                        "of the bank's dumps; --channel chooses another)");
    EXPECT_EQ(lines[1], "Commands, a line each on standard input: an empty line moves on "
                        "unverified, s skips the slot, q stops; its end stops too");
    EXPECT_EQ(lines[2], "A11 sent: press WRITE, then patch button A11 (1 of 128)");
    EXPECT_EQ(lines[3], "A11 verified");
    EXPECT_EQ(lines[lines.size() - 3], "B88 sent: press WRITE, then patch button B88 (128 of 128)");
    EXPECT_EQ(r.child.err(), "");

    // junosim's memory now is the bank: pressing every button gives it back.
    EXPECT_EQ(capture("back.syx", "press-all"), 0);
    EXPECT_EQ(read("back.syx"), bank);
}

TEST_F(WithJunosim, RestoreKeysAndAWrongPatchSentAgain) {
    Bank bank;
    ASSERT_NO_FATAL_FAILURE(save_four_patches("r.syx", bank));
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
              "restore: 3 sent, 0 verified, 1 moved on unverified, 1 skipped (stopped at A13)");
}

// A synthesizer on MIDI channel 5: capture keeps its channel in the bank's
// dumps, and restore sends on it without being told. Sent on another channel,
// the synthesizer stores its own panel with WRITE: the second different
// answer for the slot says what usually causes it.
TEST_F(WithJunosim, RestoreSendsOnTheBanksChannelAndSaysWhyASlotKeepsDiffering) {
    juno->command("channel 5");
    ASSERT_EQ(capture("c.syx", "press-all"), 0);
    const Bytes file = read_file(dir / "c.syx");
    ASSERT_EQ(file.size(), 3072u);
    for (std::size_t k = 0; k < file.size(); k += 24)
        ASSERT_EQ(file[k + 3], 0x04) << "the dump at byte " << k << " is not on channel 5";

    Command r;
    ASSERT_TRUE(
        r.start(dir, "restore", {"restore", "c.syx", "--from", "B88", "--midi", port}, true));
    ASSERT_TRUE(r.shows("B88 sent: press WRITE, then patch button B88 (1 of 1)"));
    EXPECT_EQ(lines_of(r.child.out())[0],
              "c.syx: 1 slot to restore, B88, on MIDI channel 5 (the "
              "channel of the bank's dumps; --channel chooses another)");
    PatchMessage b88 = send_message(5, *factory_bank().slot[127]);
    EXPECT_EQ(juno->line(), hex_line(std::vector<std::uint8_t>(b88.begin(), b88.end())));
    juno->command("patch B88");
    EXPECT_EQ(exit_status(r.child.wait_exit(20s)), 0);
    EXPECT_EQ(lines_of(r.child.out()).back(),
              "restore: 1 sent, 1 verified, 0 moved on unverified, 0 skipped");

    Command wrong;
    ASSERT_TRUE(wrong.start(dir, "wrong",
                            {"restore", "c.syx", "--from", "B87", "--midi", port, "--channel", "1"},
                            true));
    ASSERT_TRUE(wrong.shows("on MIDI channel 1 (--channel)"));
    ASSERT_TRUE(wrong.shows("B87 sent: press WRITE, then patch button B87 (1 of 2)"));
    const std::string hint = "B87: a different patch twice: usually the synthesizer is on another "
                             "MIDI channel than the one sent on, MEMORY PROTECT on its back panel "
                             "is on, or WRITE was not held while the patch button was pressed "
                             "(sent on channel 1)";
    juno->command("write B87"); // the panel, B88's patch: the send on channel 1 did not reach it
    juno->command("patch B87");
    ASSERT_TRUE(wrong.shows("B87: the synthesizer sent a different patch; sending it again"));
    EXPECT_EQ(wrong.child.out().find(hint), std::string::npos); // not after the first
    juno->command("patch B87");
    ASSERT_TRUE(wrong.shows(hint));
    ASSERT_TRUE(wrong.child.write_line("q"));
    EXPECT_EQ(exit_status(wrong.child.wait_exit(10s)), 0);
    EXPECT_EQ(lines_of(wrong.child.out()).back(),
              "restore: 1 sent, 0 verified, 0 moved on unverified, 0 skipped (stopped at B87)");
}

// Commands from a pipe: each line a key, and the end of the input ends the
// restore with its summary, as capture's does.
TEST_F(WithJunosim, RestoreReadsItsCommandsFromAPipeAndEndsAtItsEnd) {
    Bank bank;
    ASSERT_NO_FATAL_FAILURE(save_four_patches("r.syx", bank));
    Command r;
    ASSERT_TRUE(r.start(dir, "restore", {"restore", "r.syx", "--midi", port}, true));
    ASSERT_TRUE(r.child.write_line("s"));
    ASSERT_TRUE(r.child.write_line(""));
    r.child.close_stdin();
    EXPECT_EQ(exit_status(r.child.wait_exit(20s)), 0) << r.child.out();
    const std::vector<std::string> want = {
        "r.syx: 4 slots to restore, A11 to A14, on MIDI channel 1 (the channel of the bank's "
        "dumps; --channel chooses another)",
        "Commands, a line each on standard input: an empty line moves on unverified, s skips "
        "the slot, q stops; its end stops too",
        "A11 sent: press WRITE, then patch button A11 (1 of 4)",
        "A11 skipped",
        "A12 sent: press WRITE, then patch button A12 (2 of 4)",
        "A12 moved on unverified",
        "A13 sent: press WRITE, then patch button A13 (3 of 4)",
        "restore: 3 sent, 0 verified, 1 moved on unverified, 1 skipped (input ended at A13)"};
    EXPECT_EQ(lines_of(r.child.out()), want);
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
    restore_two_slots_verified(dir, juno, "JUNOSIM", jack.env());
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
    // Each as the editor saves a patch, channel byte 0, with its slot (B45 is 92) in byte 4.
    int b45 = 0;
    ASSERT_TRUE(slot_of("B45", b45));
    Bytes file = {0xF0, 0x41, 0x30, 0x00, 0x5C};
    file.insert(file.end(), bank.slot[b45]->begin(), bank.slot[b45]->end());
    file.push_back(0xF7);
    EXPECT_EQ(read_file(dir / "patches/B45.jno"), file);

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
    ASSERT_EQ(lines.size(), 129u);
    EXPECT_EQ(lines[0], "Slot Rat Dly DCO PWM Noi Cut Res Env LFO Kbd Lev   A   D   S   R Sub  "
                        "Switches");
    EXPECT_EQ(lines[1], "A11   30   0   0   0   0  40   8  72   0  50  70  18  56  80  28  30  "
                        "Chorus OFF, Sawtooth ON, Pulse OFF, Range 8, HP Filter 2, VCA ENV, ENV +, "
                        "PWM LFO");
    Ran slot = run(dir, {"show", "b.syx", "--patch", "a12"});
    EXPECT_EQ(lines_of(slot.out).size(), 27u);
    EXPECT_EQ(lines_of(slot.out)[2], " INSTRUMENT NAME - b ");
}

struct OneOf {
    const char* what;
    std::vector<std::string> args;
    std::string out; // all of standard output
};

// B45 (slot 92): sliders 10 .. 25, SW1 0x4A, SW2 0x18 (PWM LFO).
const Bytes b45_dump = {0xF0, 0x41, 0x30, 0x00, 0x5C, 10, 11, 12, 13, 14,   15,   16,
                        17,   18,   19,   20,   21,   22, 23, 24, 25, 0x4A, 0x18, 0xF7};

const OneOf one_of[] = {
    {"a bank of one slot is shown as a bank, the slot named",
     {"show", "one.syx"},
     "Slot Rat Dly DCO PWM Noi Cut Res Env LFO Kbd Lev   A   D   S   R Sub  Switches\n"
     "B45   10  11  12  13  14  15  16  17  18  19  20  21  22  23  24  25  Chorus 1, Sawtooth "
     "OFF, Pulse ON, Range 8, HP Filter 0, VCA ENV, ENV +, PWM LFO\n"},
    {"its listing ends with the page eject and then a line end",
     {"show", "one.syx", "--patch", "B45"},
     ""}, // checked by its end below
    {"join of one patch file", {"join", "in", "j.syx"}, "j.syx: 1 slot from in\n"},
    {"split of one slot", {"split", "one.syx", "out1"}, "one.syx: 1 patch file in out1\n"},
};

// A bank of a single slot and the counts of one, as an owner reads them.
TEST(BankFiles, OneSlotIsShownAsABankAndCountedInTheSingular) {
    TempDir dir("tw-one");
    write_file(dir / "one.syx", b45_dump);
    std::filesystem::create_directory(dir / "in");
    write_file(dir / "in/B45.jno", b45_dump);
    for (const OneOf& c : one_of) {
        SCOPED_TRACE(c.what);
        Ran r = run(dir, c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        if (!c.out.empty()) {
            EXPECT_EQ(r.out, c.out);
            continue;
        }
        ASSERT_GE(r.out.size(), 5u);
        EXPECT_EQ(r.out.substr(r.out.size() - 5), "LFO\f\n") << r.out;
        EXPECT_EQ(lines_of(r.out)[2], " INSTRUMENT NAME - one ");
    }
    EXPECT_EQ(read_file(dir / "out1/B45.jno"), b45_dump);
    EXPECT_EQ(read_file(dir / "j.syx"), b45_dump);
}

// What reading passes over is told in one line, and the command goes on:
// another maker's message skipped, patch sends of a file without slot
// numbers in the free slots in file order.
TEST(BankFiles, OtherSystemExclusiveIsNamedAndPatchSendsTakeTheFreeSlots) {
    TempDir dir("tw-lenient");
    const Bank bank = other_bank();
    Bytes file = {0xF0, 0x43, 0x10, 0x01, 0x02, 0xF7};
    for (int s : {0, 1}) {
        PatchMessage m = send_message(5, *bank.slot[s]);
        file.insert(file.end(), m.begin(), m.end());
    }
    write_file(dir / "sends.syx", file);
    Ran show = run(dir, {"show", "sends.syx"});
    EXPECT_EQ(show.status, 0) << show.err;
    EXPECT_EQ(show.err, "tonewright show: sends.syx: skipped 1 other System Exclusive message: "
                        "byte 0 (maker 0x43, 6 bytes)\n");
    std::vector<std::string> lines = lines_of(show.out);
    ASSERT_EQ(lines.size(), 3u) << show.out;
    EXPECT_EQ(lines[1].substr(0, 4), "A11 ");
    EXPECT_EQ(lines[2].substr(0, 4), "A12 ");

    Ran split = run(dir, {"split", "sends.syx", "out"});
    EXPECT_EQ(split.status, 0) << split.err;
    // A send names no slot; the file of the slot it took says A12 (1) all the same.
    Bytes a12 = {0xF0, 0x41, 0x30, 0x00, 0x01};
    a12.insert(a12.end(), bank.slot[1]->begin(), bank.slot[1]->end());
    a12.push_back(0xF7);
    EXPECT_EQ(read_file(dir / "out/A12.jno"), a12);
    EXPECT_EQ(read_file(dir / "sends.syx"), file); // reading never rewrites the file

    // A recording of patch buttons A11 and A12 pressed, as amidi -r keeps it: a program
    // change before each dump, active sensing, a slider moved, a line end at the end.
    Bytes rec;
    for (std::uint8_t s : {0, 1}) {
        rec.insert(rec.end(), {0xFE, 0xC0, s, 0xF0, 0x41, 0x30, 0x00, s});
        rec.insert(rec.end(), bank.slot[s]->begin(), bank.slot[s]->end());
        rec.insert(rec.end(), {0xF7, 0xF0, 0x41, 0x32, 0x00, 0x05, 0x40, 0xF7});
    }
    rec.push_back(0x0A);
    write_file(dir / "rec.syx", rec);
    Ran recorded = run(dir, {"show", "rec.syx"});
    EXPECT_EQ(recorded.status, 0) << recorded.err;
    EXPECT_EQ(recorded.err, "tonewright show: rec.syx: skipped 2 parameter changes, 2 program "
                            "changes, 2 real-time bytes, 1 CR/LF byte\n");
    EXPECT_EQ(lines_of(recorded.out).size(), 3u) << recorded.out;
}

// A command line refused with status 2.
struct Refused {
    const char* why;
    std::vector<std::string> args;
    const char* named; // the one line on standard error names this
};

const Refused refused[] = {
    {"a command without its file", {"capture"}, "missing argument"},
    {"an unknown option", {"show", "b.syx", "--bogus"}, "--bogus"},
    {"a slot that is none", {"send", "b.syx", "--patch", "C11"}, "C11"},
    {"a channel of 17", {"restore", "b.syx", "--channel", "17"}, "17"},
    {"a port option for show", {"show", "b.syx", "--midi", "sim"}, "--midi"},
    {"a file that is not there", {"show", "none.syx"}, "none.syx"},
    {"a bank that is cut short", {"restore", "cut.syx", "--midi", "sim"}, "byte 24"},
    {"split of a bad bank writes nothing", {"split", "cut.syx", "out"}, "cut.syx: byte 24"},
    {"a port that is not there",
     {"capture", "new.syx", "--midi", "raw:/nonexistent/midi0"},
     "/nonexistent/midi0"},
    {"a slot the bank does not hold", {"show", "one.syx", "--patch", "B88"}, "no patch in B88"},
    {"the editor with a bank that is no bank", {"--bank", "cut.syx"}, "cut.syx: byte 24"},
    {"capture into a bank that is no bank",
     {"capture", "cut.syx", "--midi", "sim"},
     "cut.syx: byte 24"},
    {"capture into a folder that is not there, before it waits",
     {"capture", "nodir/new.syx", "--midi", "sim"},
     "cannot write nodir/new.syx: No such file or directory"},
    {"capture into a read-only bank, before it waits",
     {"capture", "one-ro.syx", "--midi", "sim"},
     "cannot write one-ro.syx: refused (read-only, or not a regular file)"},
    {"capture into a file with another maker's message, which a bank would drop",
     {"capture", "mixed.syx", "--midi", "sim"},
     "mixed.syx: holds 1 other System Exclusive message, which writing the bank would drop "
     "(byte 24 (maker 0x43, 6 bytes)); keep the bank in a file of its own"},
    {"the editor with such a bank", {"--bank", "mixed.syx"}, "which writing the bank would drop"},
    {"capture into a folder that is a file, before it waits",
     {"capture", "one.syx/new.syx", "--midi", "sim"},
     "one.syx/new.syx"},
    // A FIFO with no writer: read as a file it would wait for ever.
    {"the editor with a bank that is a FIFO",
     {"--bank", "pipe.syx"},
     "pipe.syx: not a regular file"},
    {"capture into a FIFO",
     {"capture", "pipe.syx", "--midi", "sim"},
     "pipe.syx: not a regular file"},
    {"restore of a FIFO", {"restore", "pipe.syx", "--midi", "sim"}, "pipe.syx: not a regular file"},
    {"send of a FIFO", {"send", "pipe.syx", "--midi", "sim"}, "pipe.syx: not a regular file"},
    {"show of a FIFO", {"show", "pipe.syx"}, "pipe.syx: not a regular file"},
    {"split of a FIFO", {"split", "pipe.syx", "out"}, "pipe.syx: not a regular file"},
    {"join of a patch file that is a FIFO",
     {"join", "pipes", "new.syx"},
     "A11.jno: not a regular file"},
    {"show of a directory", {"show", "adir.syx"}, "adir.syx: Is a directory"},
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
    write_file(dir / "one-ro.syx", patch_file(1, 0, 0));
    Bytes mixed = patch_file(1, 0, 0);
    mixed.insert(mixed.end(), {0xF0, 0x43, 0x10, 0x01, 0x02, 0xF7});
    write_file(dir / "mixed.syx", mixed);
    std::filesystem::permissions(dir / "one-ro.syx", std::filesystem::perms::owner_read);
    ASSERT_EQ(::mkfifo((dir / "pipe.syx").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir((dir / "adir.syx").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "pipes").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo((dir / "pipes/A11.jno").c_str(), 0644), 0);
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.why);
        Ran r = run(dir, c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    }
    EXPECT_EQ(read_file(dir / "cut.syx").size(), 34u); // nothing written over it
    EXPECT_FALSE(file_exists(dir / "out"));
    EXPECT_FALSE(file_exists(dir / "new.syx"));
    EXPECT_FALSE(file_exists(dir / "nodir"));
    EXPECT_EQ(read_file(dir / "one-ro.syx"), patch_file(1, 0, 0));
    EXPECT_EQ(read_file(dir / "mixed.syx"), mixed);
    for (const char* name : {"capture", "restore", "send", "split", "join", "show"}) {
        Ran help = run(dir, {name, "--help"});
        EXPECT_EQ(help.status, 0) << name;
        EXPECT_EQ(help.out.rfind(std::string("Usage: tonewright ") + name, 0), 0u) << help.out;
        Ran short_help = run(dir, {name, "-h"});
        EXPECT_EQ(short_help.status, 0) << name;
        EXPECT_EQ(short_help.out, help.out) << name;
    }
}

struct WithoutInterface {
    const char* why;
    std::vector<std::string> args;
};

const WithoutInterface without_interface[] = {
    {"capture with the default port", {"capture", "new.syx"}},
    {"capture with auto named", {"capture", "new.syx", "--midi", "auto"}},
    {"restore", {"restore", "b.syx"}},
    {"send", {"send", "b.syx", "--patch", "A12"}},
    {"send with only one direction auto",
     {"send", "b.syx", "--patch", "A12", "--midi-in", "auto", "--midi-out", "sim"}},
};

// With no interface connected the commands that store or send patches never
// take the simulated synthesizer: a backup of simulated patches would pass
// for the owner's. They stop at once, with the way to the ports, and write
// nothing; --midi sim still reaches the simulation.
TEST(BankFiles, WithoutAnInterfaceCommandsStopAndNeverUseTheSimulation) {
    if (file_exists("/dev/snd")) GTEST_SKIP() << "sound devices here: an interface may be found";
    TempDir dir("tw-no-interface");
    std::string error;
    ASSERT_TRUE(save_bank(dir / "b.syx", other_bank(), error)) << error;
    const Bytes bank = read_file(dir / "b.syx");
    // No JACK server to find either, also while other tests run one.
    const std::vector<std::pair<std::string, std::string>> env = {
        {"JACK_DEFAULT_SERVER", "tw-no-such-server"}, {"XDG_RUNTIME_DIR", dir.path()}};
    for (const WithoutInterface& c : without_interface) {
        SCOPED_TRACE(c.why);
        Command r;
        ASSERT_TRUE(r.start(dir, "run", c.args, true, env));
        EXPECT_EQ(exit_status(r.child.wait_exit(20s)), 2);
        EXPECT_EQ(r.child.out(), "");
        const std::string err = r.child.err();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("no MIDI interface found"), std::string::npos) << err;
        EXPECT_NE(err.find("'tonewright --list-ports'"), std::string::npos) << err;
        EXPECT_NE(err.find("--midi sim"), std::string::npos) << err;
        EXPECT_FALSE(file_exists(dir / "new.syx"));
        EXPECT_EQ(read_file(dir / "b.syx"), bank);
    }
    Command sim;
    ASSERT_TRUE(
        sim.start(dir, "sim", {"send", "b.syx", "--patch", "A12", "--midi", "sim"}, true, env));
    EXPECT_EQ(exit_status(sim.child.wait_exit(20s)), 0) << sim.child.err();
    EXPECT_EQ(sim.child.err(), "");
}

} // namespace
} // namespace tw::test
