// One patch, four ways out of the program: the file F10 saves, the patch
// send F6 makes, the file `split` writes for a slot and the bytes `send`
// puts on the line. Each against the bytes written out here, so that a wrong
// byte in the code they share cannot pass by agreeing with itself.
#include "core/state.h"
#include "library/library.h"
#include "midi/midi.h"
#include "pc/ports.h"
#include "tests/support/e2e_process.h"
#include "tests/support/library_fixture.h"
#include "tests/support/midi_fake_port.h"
#include "tests/support/pc_reset.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace tw::test {
namespace {

struct PatchPath {
    const char* what;
    Bytes body; // the sixteen sliders, SW1, SW2
    Bytes
        file; // F10's file: a dump of patch number 0 on channel byte 0; split's has its slot there
    Bytes send; // F6's patch send and send's, on channel 1
};

const PatchPath paths[] = {
    {"all zero",
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00},
     {0xF0, 0x41, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7},
     {0xF0, 0x41, 0x31, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7}},
    {"a string patch: chorus II, sawtooth, 8', HPF 1, envelope VCA",
     {0x1E, 0x00, 0x00, 0x00, 0x00, 0x28, 0x08, 0x48, 0x00, 0x32, 0x46, 0x12, 0x38, 0x50, 0x1C,
      0x1E, 0x12, 0x08},
     {0xF0, 0x41, 0x30, 0x00, 0x00, 0x1E, 0x00, 0x00, 0x00, 0x00, 0x28, 0x08,
      0x48, 0x00, 0x32, 0x46, 0x12, 0x38, 0x50, 0x1C, 0x1E, 0x12, 0x08, 0xF7},
     {0xF0, 0x41, 0x31, 0x00, 0x00, 0x1E, 0x00, 0x00, 0x00, 0x00, 0x28, 0x08,
      0x48, 0x00, 0x32, 0x46, 0x12, 0x38, 0x50, 0x1C, 0x1E, 0x12, 0x08, 0xF7}},
    {"every slider at the top, every switch bit set",
     {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F,
      0x7F, 0x7F, 0x1F},
     {0xF0, 0x41, 0x30, 0x00, 0x00, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F,
      0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x1F, 0xF7},
     {0xF0, 0x41, 0x31, 0x00, 0x00, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F,
      0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x1F, 0xF7}},
};

// The patch on the screen: sliders and the switch bytes as a dump brings them.
void record_of(const Bytes& body) {
    for (int k = 0; k < 16; ++k)
        data[REC_SLIDERS + k] = body[std::size_t(k)];
    decode_sw1(body[16]);
    decode_sw2(body[17]);
}

class PatchPaths : public LibraryTest {};

TEST_F(PatchPaths, F10SavesAndF6SendsTheBytes) {
    for (const PatchPath& p : paths) {
        SCOPED_TRACE(p.what);
        std::filesystem::remove("PATHS.jno");
        record_of(p.body);
        channel = 1;
        Script().type("PATHS").key({13});
        EXPECT_EQ(writeinst(), 1);
        EXPECT_EQ(read_file("PATHS.jno"), p.file);

        test::empty_ports();
        FakePort card;
        card.install();
        sendpatch();
        Bytes sent;
        for (const auto& w : card.writes)
            sent.push_back(w.value);
        EXPECT_EQ(sent, p.send);
    }
}

TEST(PatchPathsOfTheCommands, SplitWritesAndSendSendsTheBytes) {
    TempDir dir("tw-patch-paths");
    Bytes bank; // slot k holds paths[k], a dump as the synthesizer sends it
    for (std::size_t k = 0; k < std::size(paths); ++k) {
        Bytes d = {0xF0, 0x41, 0x30, 0x00, std::uint8_t(k)};
        d.insert(d.end(), paths[k].body.begin(), paths[k].body.end());
        d.push_back(0xF7);
        bank.insert(bank.end(), d.begin(), d.end());
    }
    write_file(dir / "b.syx", bank);
    const auto env = std::vector{quiet_leak_report()};
    Ran split = run_program({tonewright_program(), "split", dir / "b.syx", dir / "out"}, 20s, env);
    ASSERT_TRUE(split.ok()) << describe_status(split.status) << split.err;
    const char* names[] = {"A11", "A12", "A13"};

    int master = -1, slave = -1;
    char pty_name[256];
    ASSERT_EQ(openpty(&master, &slave, pty_name, nullptr, nullptr), 0);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC); // kept open here: the line stays up after send ends
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    for (std::size_t k = 0; k < std::size(paths); ++k) {
        SCOPED_TRACE(paths[k].what);
        const std::string file = dir / ("out/" + std::string(names[k]) + ".jno");
        Bytes split_file = paths[k].file;
        split_file[4] = std::uint8_t(k); // the slot, A11 to A13, in the patch-number byte
        EXPECT_EQ(read_file(file), split_file);
        Ran send = run_program(
            {tonewright_program(), "send", file, "--midi", std::string("raw:") + pty_name}, 20s,
            env);
        EXPECT_TRUE(send.ok()) << describe_status(send.status) << send.err;
        Bytes line;
        read_until(master, line, 24, 5s);
        EXPECT_EQ(line, paths[k].send);
    }
    ::close(slave);
    ::close(master);
}

} // namespace
} // namespace tw::test
