// One patch, four ways out of the program: the file F10 saves, the patch
// send F6 makes, the file `split` writes for a slot and the bytes `send`
// puts on the line. Each against the bytes the tests' own framing makes of
// the patch, so that a wrong byte in the code they share cannot pass by
// agreeing with itself.
#include "core/state.h"
#include "library/library.h"
#include "midi/midi.h"
#include "pc/ports.h"
#include "tests/support/e2e_process.h"
#include "tests/support/juno_messages.h"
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
};

const PatchPath paths[] = {
    {"all zero", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00}},
    {"a string patch: chorus II, sawtooth, 8', HPF 1, envelope VCA",
     {0x1E, 0x00, 0x00, 0x00, 0x00, 0x28, 0x08, 0x48, 0x00, 0x32, 0x46, 0x12, 0x38, 0x50, 0x1C,
      0x1E, 0x12, 0x08}},
    {"every slider at the top, every switch bit set",
     {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F,
      0x7F, 0x7F, 0x1F}},
};

// F10's file: a dump of patch number `slot` (0; split's has its slot there).
Bytes file_of(const Bytes& body, std::uint8_t slot = 0) {
    return patch_message(0x30, slot, body);
}

// F6's patch send and send's, on channel 1.
Bytes send_of(const Bytes& body) {
    return patch_message(0x31, 0, body);
}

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
        EXPECT_EQ(read_file("PATHS.jno"), file_of(p.body));

        test::empty_ports();
        FakePort card;
        card.install();
        sendpatch();
        Bytes sent;
        for (const auto& w : card.writes)
            sent.push_back(w.value);
        EXPECT_EQ(sent, send_of(p.body));
    }
}

TEST(PatchPathsOfTheCommands, SplitWritesAndSendSendsTheBytes) {
    TempDir dir("tw-patch-paths");
    Bytes bank; // slot k holds paths[k], a dump as the synthesizer sends it
    for (std::size_t k = 0; k < std::size(paths); ++k) {
        const Bytes d = file_of(paths[k].body, std::uint8_t(k));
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
        // The slot, A11 to A13, in the patch-number byte.
        EXPECT_EQ(read_file(file), file_of(paths[k].body, std::uint8_t(k)));
        Ran send = run_program(
            {tonewright_program(), "send", file, "--midi", std::string("raw:") + pty_name}, 20s,
            env);
        EXPECT_TRUE(send.ok()) << describe_status(send.status) << send.err;
        Bytes line;
        read_until(master, line, 24, 5s);
        EXPECT_EQ(line, send_of(paths[k].body));
    }
    ::close(slave);
    ::close(master);
}

} // namespace
} // namespace tw::test
