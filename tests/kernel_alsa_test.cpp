// The ALSA sequencer and the kernel's raw MIDI devices for real, through the
// real programs. These run in a kernel of their own (tools/kernel/run.sh,
// which make test runs), where snd-virmidi gives four virtual MIDI cards:
// each a raw device /dev/snd/midiC0D0..3 and a sequencer client 16..19, what
// is written to one side coming out of the other, as a USB interface's port
// and its cable. Elsewhere they skip.
#include "bank/bank.h"
#include "bank/patch.h"
#include "bank/slot.h"
#include "core/state.h"
#include "host/midi/alsa_seq/alsa_seq_transport.h"
#include "mainloop/mainloop.h"
#include "midi/io401.h"
#include "midi/midi.h"
#include "pc/machine.h"
#include "pc/mpu401.h"
#include "pc/pc.h"
#include "sim/hex_line.h"
#include "sim/juno.h"
#include "tests/support/command_run.h"
#include "tests/support/e2e_editor.h"
#include "tests/support/e2e_journey.h"
#include "tests/support/e2e_process.h"
#include "tests/support/e2e_seq_sysex.h"
#include "tests/support/heap.h"
#include "tests/support/patch_files.h"
#include "tests/support/pc_reset.h"
#include "tests/support/windowless_host.h"

#include <alsa/asoundlib.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace tw::test {
namespace {

using namespace std::chrono_literals;

// The first virtual card: its raw device, and its sequencer port by name.
constexpr const char* CARD_RAW = "/dev/snd/midiC0D0";
constexpr const char* CARD_PORT = "VirMIDI 0-0";

std::string outside_the_kernel() {
    if (!std::getenv("TW_IN_KERNEL"))
        return "runs in a kernel of its own, with the ALSA sequencer and virtual MIDI cards "
               "(tools/kernel/run.sh; make test runs it)";
    if (!file_exists("/dev/snd/seq") || !file_exists(CARD_RAW))
        return "no /dev/snd/seq or no virtual MIDI card (snd-seq, snd-virmidi not loaded)";
    return {};
}

// The fixture `Base`, its tests skipped (and its own SetUp not run) outside
// the kernel of their own.
template <class Base> class InKernelOf : public Base {
  protected:
    void SetUp() override {
        std::string why = outside_the_kernel();
        if (!why.empty()) GTEST_SKIP() << why;
        Base::SetUp();
    }
};

class InKernel : public InKernelOf<::testing::Test> {
  protected:
    TempDir dir{"tw-kernel"};
};

TEST_F(InKernel, ListPortsNamesTheSequencerPortsAndTheRawDevices) {
    CommandResult r = run(dir, {"--list-ports"});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* line :
         {" in  Virtual Raw MIDI 0-0:VirMIDI 0-0 16:0  [ALSA]\n",
          " out Virtual Raw MIDI 0-0:VirMIDI 0-0 16:0  [ALSA]\n",
          " in  Virtual Raw MIDI 0-3:VirMIDI 0-3 19:0  [ALSA]\n",
          "- in/out raw:/dev/snd/midiC0D0\n", "- in/out raw:/dev/snd/midiC0D3\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "in:\n" << r.out;
    EXPECT_EQ(r.out.find("ALSA sequencer:"), std::string::npos) << r.out;
}

// A patch file (A11 of its own making) and the patch send that F6 or `send`
// makes of it on channel 1.
const std::vector<std::uint8_t> PATCH_FILE = {0xF0, 0x41, 0x30, 0x00, 0x00, 0x10, 0x11, 0x12,
                                              0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A,
                                              0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x29, 0x0B, 0xF7};
const char* const PATCH_SEND = "f0 41 31 00 00 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f "
                               "29 0b f7";

// No --midi: the first interface, the card's sequencer port, with junosim on
// its cable (the raw side); not the simulated synthesizer.
TEST_F(InKernel, AutoPicksTheInterfaceOverTheSimulation) {
    Junosim juno;
    std::string error;
    ASSERT_TRUE(juno.start(dir.path(), "junosim", std::string("--raw ") + CARD_RAW, "", {}, error))
        << error;
    write_file(dir / "P.jno", PATCH_FILE);
    CommandResult sent = run(dir, {"send", "P.jno"});
    EXPECT_EQ(sent.status, 0) << sent.err;
    EXPECT_EQ(sent.err.find("simulated"), std::string::npos) << sent.err;
    ASSERT_TRUE(poll_until([&] { return !juno.received().empty(); }, 10s)) << juno.errors();
    EXPECT_EQ(hex(juno.received().back()), PATCH_SEND);
}

// A user who may not open the sequencer is told why and what to do.
TEST_F(InKernel, AUserWithoutAccessIsToldOfTheAudioGroup) {
    struct stat st {};
    ASSERT_EQ(stat("/dev/snd/seq", &st), 0);
    ASSERT_EQ(chmod("/dev/snd/seq", 0600), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    CommandResult r =
        run(dir, {"--list-ports"},
            {program_path("setpriv"), "--reuid=65534", "--regid=65534", "--clear-groups"});
    chmod("/dev/snd/seq", st.st_mode & 07777);
    EXPECT_NE(r.out.find("ALSA sequencer: refused"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("audio group"), std::string::npos) << r.out << r.err;
}

// A bank captured from the synthesizer and two slots of another put back,
// each verified, through one of the kernel's MIDI paths.
struct Path {
    const char* name;
    std::string junosim; // its mode
    std::string port;    // the commands' --midi
};

void PrintTo(const Path& p, std::ostream* os) {
    *os << p.name;
}

class InKernelBank : public InKernelOf<::testing::TestWithParam<Path>> {
  protected:
    TempDir dir{"tw-kernel-bank"};
};

TEST_P(InKernelBank, CaptureAll128ThenRestoreTwoSlotsVerified) {
    const Path& p = GetParam();
    Junosim juno;
    std::string error;
    ASSERT_TRUE(juno.start(dir.path(), "junosim", p.junosim, "", {}, error)) << error;

    Command c;
    ASSERT_TRUE(c.start(dir, "capture", {"capture", "b.syx", "--midi", p.port}, true));
    ASSERT_TRUE(c.shows("\n")) << c.child.err();
    juno.command("press-all");
    EXPECT_EQ(exit_status(c.child.wait_exit(60s)), 0) << c.child.out() << c.child.err();
    EXPECT_EQ(read_file(dir / "b.syx"), bank_bytes(factory_bank()));

    ASSERT_TRUE(save_bank(dir / "r.syx", other_bank(), error)) << error;
    juno.command("clear");
    restore_two_slots_verified(dir, juno, p.port);
}

const Path PATHS[] = {
    {"Sequencer", "--virtual", "JUNOSIM"},
    // The kernel's raw MIDI device, the synthesizer on the card's sequencer client.
    {"RawDevice", std::string("--port ") + CARD_PORT, std::string("raw:") + CARD_RAW},
};
INSTANTIATE_TEST_SUITE_P(Paths, InKernelBank, ::testing::ValuesIn(PATHS),
                         [](const auto& info) { return std::string(info.param.name); });

// The synthesizer's client ends (as a USB interface unplugged) and starts
// again under a new client number: capture finds its port again, and the
// next dump is taken exactly.
TEST_F(InKernel, CaptureReconnectsWhenTheInterfaceComesBack) {
    auto juno = std::make_unique<Junosim>();
    std::string error;
    ASSERT_TRUE(juno->start(dir.path(), "junosim1", "--virtual", "", {}, error)) << error;
    Command c;
    ASSERT_TRUE(c.start(dir, "capture", {"capture", "b.syx", "--midi", "JUNOSIM"}, true));
    ASSERT_TRUE(c.shows("\n")) << c.child.err();
    juno->command("patch A11");
    ASSERT_TRUE(c.shows("A11 captured")) << c.child.out() << c.child.err();
    juno.reset();
    juno = std::make_unique<Junosim>();
    ASSERT_TRUE(juno->start(dir.path(), "junosim2", "--virtual", "", {}, error)) << error;
    // Capture looks for the port once a second; what is sent before it has
    // found it is lost, as on a cable plugged in again. So the button is
    // pressed until its dump is taken.
    bool taken = poll_until(
        [&] {
            juno->command("patch B88");
            return c.shows("B88 captured", 1500ms);
        },
        20s, 1ms);
    ASSERT_TRUE(taken) << c.child.out() << c.child.err();
    c.child.close_stdin();
    EXPECT_EQ(exit_status(c.child.wait_exit(10s)), 0) << c.child.err();
    Bank want;
    want.slot[0] = factory_bank().slot[0];
    want.slot[127] = factory_bank().slot[127];
    EXPECT_EQ(read_file(dir / "b.syx"), bank_bytes(want));
}

// The editor in its window on junosim's sequencer ports: a patch button, the
// dump on the screen as the twin shows it, F6 back; then junosim ends and
// starts again (a new client), the title says so and the next dump is exact.
class InKernelEditor : public InKernelOf<WindowTest> {};

TEST_F(InKernelEditor, OverASequencerPortAndThroughItsGoingAwayAndComingBack) {
    Step gone = keys("junosim ends", {});
    gone.real_only = [](JourneyRun& run) {
        run.junosim().child().close_stdin();
        run.junosim().child().wait_exit(5s);
    };
    Step back = keys("junosim starts again", {});
    back.real_only = [](JourneyRun& run) { ASSERT_TRUE(run.restart_junosim(true)); };
    run_port_away_and_back({}, "through the sequencer", gone, back);
}

// A client of the test's own on the sequencer, with one port to send from.
class SeqSender {
  public:
    SeqSender() {
        if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) {
            seq_ = nullptr;
            return;
        }
        snd_seq_set_client_name(seq_, "FLOOD");
        port_ = snd_seq_create_simple_port(seq_, "FLOOD", IN_CAPS, SND_SEQ_PORT_TYPE_MIDI_GENERIC);
    }
    ~SeqSender() {
        if (seq_) snd_seq_close(seq_);
    }
    SeqSender(const SeqSender&) = delete;
    SeqSender& operator=(const SeqSender&) = delete;
    bool ok() const { return seq_ && port_ >= 0; }
    // Its port as the listing names it.
    std::string name() const {
        return "FLOOD:FLOOD " + std::to_string(snd_seq_client_id(seq_)) + ":" +
               std::to_string(port_);
    }
    // Bytes as a System Exclusive event, a piece of a message as a device
    // hands it over; while the receiver's pool is full, again a moment later
    // (the sequencer tells the sender so). 0 or the negative error code.
    int sysex(const std::uint8_t* b, std::size_t n) {
        int r = 0;
        while ((r = send_sysex_direct(seq_, port_, b, n)) == -EAGAIN)
            usleep(200);
        return r < 0 ? r : 0;
    }

  private:
    static constexpr unsigned IN_CAPS = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
    snd_seq_t* seq_ = nullptr;
    int port_ = -1;
};

// A System Exclusive message that never ends, through the sequencer: what
// the editor's port gathers of it stays bounded (32 MiB of it pass), and the
// patch dump that follows it reaches the patch record whole.
TEST_F(InKernel, AnEndlessSystemExclusiveMessageTakesNoMemoryAndTheNextDumpIsTaken) {
    SeqSender flood;
    ASSERT_TRUE(flood.ok());
    WindowlessHost real;
    auto pc = std::make_unique<Pc>(real);
    state_reset();
    std::string error;
    PortDesc flood_port;
    flood_port.in_name = flood.name();
    flood_port.wanted = "FLOOD";
    flood_port.dir = MidiDirection::In;
    auto port = AlsaSeqTransport::open(&real, flood_port, error);
    ASSERT_TRUE(port) << error;
    test::pc().mpu.connect(port.get());
    initmpu();

    std::vector<std::uint8_t> piece(256);
    for (std::size_t k = 0; k < piece.size(); ++k)
        piece[k] = std::uint8_t(k & 0x7F);
    piece[0] = 0xF0;
    const std::size_t idle = heap_in_use();
    std::size_t peak = idle;
    constexpr std::size_t FLOOD_BYTES = 32u << 20;
    for (std::size_t sent = 0; sent < FLOOD_BYTES; sent += piece.size()) {
        ASSERT_EQ(flood.sysex(piece.data(), piece.size()), 0) << sent << " bytes sent";
        piece[0] = 0x11; // the rest: data bytes only
        std::uint8_t b = 0;
        while (port->receive(b)) {
        }
        if (sent % (1u << 20) == 0) peak = std::max(peak, heap_in_use());
    }
    peak = std::max(peak, heap_in_use());
    EXPECT_LT(peak - idle, std::size_t(10) << 20) << "bytes held over idle at the peak";

    ASSERT_EQ(flood.sysex(PATCH_FILE.data(), PATCH_FILE.size()), 0);
    real.give_up_at_us = real.now_us() + 20'000'000;
    for (;;)
        if (getmidi() > 0 && mdata[0] == 0xF0 && mdata[2] == 0x30) break;
    EXPECT_EQ(j, 24);
    take_message();
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(data[k + 1], 0x10 + k) << k;
    EXPECT_EQ(data[26], 0x29);
    EXPECT_EQ(data[27], 0x0B);
    pc.reset();
    port.reset();
}

} // namespace
} // namespace tw::test
