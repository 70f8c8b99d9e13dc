// A round trip through JACK: junosim's virtual port pair, found by name as
// --list-ports prints it, a pressed patch button reaching the patch record
// through the MPU-401, and the editor's patch send reaching junosim. Skips
// when no JACK server runs (tools/test.sh starts one).
#include "core/state.h"
#include "host/midi/jack/jack_server.h"
#include "host/midi/jack/jack_transport.h"
#include "host/midi/open/midi_open.h"
#include "host/midi/rtmidi/rtmidi_ports.h"
#include "mainloop/mainloop.h"
#include "midi/io401.h"
#include "midi/midi.h"
#include "pc/machine.h"
#include "pc/mpu401.h"
#include "pc/pc.h"
#include "sim/juno.h"
#include "sim/sim_transport.h"
#include "tests/support/e2e_process.h"
#include "tests/support/headless_host.h"
#include "tests/support/host_junosim_patch.h"
#include "tests/support/pc_reset.h"
#include "tests/support/transport_junosim.h"
#include "tests/support/windowless_host.h"

#include <RtMidi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace tw {
namespace {

// junosim --stay on MIDI ports ends at a signal whenever it comes: just
// after its ports were opened, or while another of its threads takes it.
// Each JunosimChild sends SIGTERM as it goes and waits for the end (a hang
// here is the test's time-out).
TEST(JackTransport, AJunosimThatStaysEndsAtASignalWheneverItComes) {
    if (!jack_server_running()) GTEST_SKIP() << "no JACK server runs (tools/test.sh starts one)";
    // A name of its own: the other tests on this server, at the same time,
    // open the port named JUNOSIM.
    const std::string name = "STAYSYNTH" + std::to_string(getpid());
    for (int k = 0; k < 10; ++k) {
        test::JunosimChild juno({"--virtual", "--name", name, "--stay"});
        ASSERT_TRUE(juno.running());
        ASSERT_EQ(juno.line(), "virtual " + name + " (JACK)") << "run " << k;
        std::this_thread::sleep_for(std::chrono::microseconds(k * 300));
    }
}

TEST(JackTransport, JunosimDumpReachesThePatchRecordAndTheSendComesBack) {
    if (!jack_server_running()) GTEST_SKIP() << "no JACK server runs (tools/test.sh starts one)";
    WindowlessHost real;
    auto pc = std::make_unique<Pc>(real);
    state_reset();

    test::JunosimChild juno({"--virtual", "--stay"});
    ASSERT_TRUE(juno.running());
    ASSERT_EQ(juno.line(), "virtual JUNOSIM (JACK)");

    std::ostringstream listed;
    list_midi_ports(listed);
    EXPECT_NE(listed.str().find(" in  JUNOSIM"), std::string::npos) << listed.str();
    EXPECT_NE(listed.str().find(" out JUNOSIM"), std::string::npos) << listed.str();

    std::string error, notice;
    std::unique_ptr<MidiTransport> port =
        open_midi(real, "JUNOSIM", "", error, notice, open_simulation);
    ASSERT_TRUE(port) << error;
    EXPECT_TRUE(port->connected());
    test::pc().mpu.connect(port.get());
    real.give_up_at_us = real.now_us() + 20'000'000;
    initmpu();

    juno.command("patch B37");
    for (;;)
        if (getmidi() > 0 && mdata[0] == 0xF0) break;
    EXPECT_EQ(j, 24);
    ASSERT_EQ(mdata[2], 0x30);
    take_message();
    int b37 = 0;
    ASSERT_TRUE(slot_of("B37", b37));
    const JunoPanel& patch = juno_bank_patch(b37);
    EXPECT_EQ(data[0], b37);
    test::expect_record_holds(patch);

    sendpatch();
    EXPECT_EQ(juno.line(), test::patch_send_line(patch));

    pc.reset();
    port.reset();
}

// The synthesizer's program goes away and comes back under the same name:
// the port is seen gone, sends meanwhile are dropped, and it is reopened.
TEST(JackTransport, APortThatGoesAwayIsReopenedWhenBack) {
    if (!jack_server_running()) GTEST_SKIP() << "no JACK server runs (tools/test.sh starts one)";
    const std::string name = "GONESYNTH" + std::to_string(getpid());
    auto juno = std::make_unique<test::JunosimChild>(
        std::vector<std::string>{"--virtual", "--name", name, "--stay"});
    ASSERT_EQ(juno->line(), "virtual " + name + " (JACK)");
    std::vector<MidiPortInfo> ports = midi_ports();
    const MidiPortInfo* in = find_port(ports, true, name);
    const MidiPortInfo* out = find_port(ports, false, name);
    ASSERT_TRUE(in && out);
    std::string error;
    auto port = JackTransport::open(
        nullptr, PortDesc{in->name, out->name, name, MidiDirection::Both, "TONEWRIGHT", [] {}},
        error);
    ASSERT_TRUE(port) << error;
    EXPECT_TRUE(port->check());

    juno.reset(); // ended
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (port->check() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(port->connected());
    std::uint8_t change[7] = {0xF0, 0x41, 0x31, 0x00, 0x00, 0x00, 0xF7};
    port->send(change, sizeof change); // nowhere to go: dropped

    juno = std::make_unique<test::JunosimChild>(
        std::vector<std::string>{"--virtual", "--name", name, "--stay"});
    ASSERT_EQ(juno->line(), "virtual " + name + " (JACK)");
    while (!port->check() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(port->connected());
    // A connection takes effect at the server's next cycle: what is sent
    // before it is lost, as on a cable plugged in mid-message. So the
    // slider moves until its change is seen.
    std::vector<std::uint8_t> got;
    auto receive_until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto next_move = std::chrono::steady_clock::now();
    while (got.size() < 7 && std::chrono::steady_clock::now() < receive_until) {
        if (got.empty() && std::chrono::steady_clock::now() >= next_move) {
            port->check(); // as the host does once a second
            juno->command("slider 6 99");
            next_move += std::chrono::milliseconds(500);
        }
        std::uint8_t b = 0;
        if (port->receive(b))
            got.push_back(b);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    got.resize(std::min<std::size_t>(got.size(), 7));
    EXPECT_EQ(got, (std::vector<std::uint8_t>{0xF0, 0x41, 0x32, 0x00, 0x05, 99, 0xF7}))
        << port->name();
}

// A virtual pair of our own and a transport connected to it, as an editor is
// to a synthesizer's program.
struct JackPair {
    std::unique_ptr<JackTransport> synth, editor;
    std::string error;
    explicit JackPair(const std::string& name) {
        synth = JackTransport::open(
            nullptr, PortDesc{"", "", "virtual", MidiDirection::Both, name, [] {}}, error);
        if (!synth) return;
        std::vector<MidiPortInfo> ports = midi_ports();
        const MidiPortInfo* in = find_port(ports, true, name);
        const MidiPortInfo* out = find_port(ports, false, name);
        if (!in || !out) {
            error = "the virtual pair is not listed";
            return;
        }
        editor = JackTransport::open(
            nullptr, PortDesc{in->name, out->name, name, MidiDirection::Both, "TONEWRIGHT", [] {}},
            error);
    }
    // What `to` receives until `count` bytes came or 10 s passed.
    static std::vector<std::uint8_t> take(JackTransport& to, std::size_t count) {
        std::vector<std::uint8_t> got;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (got.size() < count && std::chrono::steady_clock::now() < until) {
            std::uint8_t b = 0;
            if (to.receive(b))
                got.push_back(b);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return got;
    }
};

// Each message goes out as one event and comes in as it went, in order;
// timing clock and active sensing do not come in.
TEST(JackTransport, MessagesArriveWholeAndInOrderWithoutClockOrSensing) {
    if (!jack_server_running()) GTEST_SKIP() << "no JACK server runs (tools/test.sh starts one)";
    JackPair pair("ORDERSYNTH" + std::to_string(getpid()));
    ASSERT_TRUE(pair.synth && pair.editor) << pair.error;
    const std::vector<std::vector<std::uint8_t>> sent = {
        {0xF0, 0x41, 0x32, 0x00, 0x05, 0x63, 0xF7},
        {0xF8},
        {0x90, 0x3C, 0x40},
        {0xFE},
        {0xC0, 0x11},
        {0xF0, 0x41, 0x30, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
         0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0xF7},
    };
    for (const auto& m : sent)
        pair.synth->send(m.data(), m.size());
    const std::vector<std::uint8_t> expect = {0xF0, 0x41, 0x32, 0x00, 0x05, 0x63, 0xF7, 0x90, 0x3C,
                                              0x40, 0xC0, 0x11, 0xF0, 0x41, 0x30, 0x00, 0x00, 0x01,
                                              0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
                                              0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0xF7};
    EXPECT_EQ(JackPair::take(*pair.editor, expect.size()), expect);
    // The other way, to the virtual pair.
    const std::uint8_t patch[] = {0xC0, 0x05};
    pair.editor->send(patch, sizeof patch);
    EXPECT_EQ(JackPair::take(*pair.synth, 2), (std::vector<std::uint8_t>{0xC0, 0x05}));
}

// An editor held up while a flood comes loses whole messages, never a part
// of one, counts what it lost, and takes the next message exactly.
TEST(JackTransport, AFloodWhileTheReaderIsHeldUpLosesWholeMessagesOnly) {
    if (!jack_server_running()) GTEST_SKIP() << "no JACK server runs (tools/test.sh starts one)";
    JackPair pair("FLOODSYNTH" + std::to_string(getpid()));
    ASSERT_TRUE(pair.synth && pair.editor) << pair.error;
    // Twice what the input ring holds.
    const std::size_t changes = 2 * JACK_RING_BYTES / 7;
    for (std::size_t k = 0; k < changes; ++k) {
        const std::uint8_t change[] = {0xF0, 0x41, 0x32, 0x00, 0x05, std::uint8_t(k % 128), 0xF7};
        pair.synth->send(change, sizeof change);
    }
    const std::uint8_t last[] = {0xF0, 0x41, 0x32, 0x00, 0x0E, 0x55, 0xF7};
    // Sent until it shows: the input ring makes room only as it is read.
    std::vector<std::uint8_t> got;
    std::uint8_t b = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto ends_with_last = [&] {
        return got.size() >= 7 && std::equal(got.end() - 7, got.end(), last);
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the flood is in
    while (!ends_with_last() && std::chrono::steady_clock::now() < until) {
        while (pair.editor->receive(b))
            got.push_back(b);
        if (!ends_with_last()) {
            pair.synth->send(last, sizeof last);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    while (pair.editor->receive(b))
        got.push_back(b);
    ASSERT_TRUE(ends_with_last());
    EXPECT_GT(pair.editor->dropped(), 0u);
    ASSERT_EQ(got.size() % 7, 0u) << "a part of a message came";
    for (std::size_t at = 0; at < got.size(); at += 7) {
        ASSERT_EQ(got[at], 0xF0) << at;
        ASSERT_EQ(got[at + 6], 0xF7) << at;
        ASSERT_TRUE(got[at + 4] == 0x05 || got[at + 4] == 0x0E) << at;
    }
}

// Tapped, the transport hands every byte to the tap as it comes, while
// nothing reads it (the real-time thread never calls the tap: the thread
// that tells does), and the reads after get the same bytes in order.
TEST(JackTransport, ATapGetsEveryByteAsItComesAndTheReadsGetThemToo) {
    if (!jack_server_running()) GTEST_SKIP() << "no JACK server runs (tools/test.sh starts one)";
    JackPair pair("TAPSYNTH" + std::to_string(getpid()));
    ASSERT_TRUE(pair.synth && pair.editor) << pair.error;
    std::mutex m;
    std::vector<std::uint8_t> tapped;
    ASSERT_TRUE(pair.editor->tap_arrivals([&](const std::uint8_t* b, std::size_t n) {
        std::lock_guard<std::mutex> lock(m);
        tapped.insert(tapped.end(), b, b + n);
    }));
    std::vector<std::uint8_t> sent;
    for (int k = 0; k < 50; ++k) {
        std::vector<std::uint8_t> dump = {0xF0, 0x41, 0x30, 0x00, std::uint8_t(k)};
        for (int s = 0; s < 18; ++s)
            dump.push_back(std::uint8_t((k + s) % 128));
        dump.push_back(0xF7);
        const std::uint8_t note[] = {0x90, 0x3C, std::uint8_t(k + 1)};
        pair.synth->send(dump.data(), dump.size());
        pair.synth->send(note, sizeof note);
        sent.insert(sent.end(), dump.begin(), dump.end());
        sent.insert(sent.end(), note, note + sizeof note);
    }
    EXPECT_TRUE(test::poll_until(
        [&] {
            std::lock_guard<std::mutex> lock(m);
            return tapped.size() >= sent.size();
        },
        std::chrono::seconds(10)));
    {
        std::lock_guard<std::mutex> lock(m);
        EXPECT_EQ(tapped, sent);
    }
    EXPECT_EQ(JackPair::take(*pair.editor, sent.size()), sent);
    EXPECT_TRUE(pair.editor->tap_arrivals({}));
}

// A server that does not answer (here: one that is not there) gives no client
// at all, in either direction, and says so. A half-made one would go on
// asking at each call, a JACK output losing a ring buffer each time (the
// sanitizer build counts it as a leak).
TEST(JackTransport, AClientTheServerDoesNotGiveIsNoClient) {
    std::vector<RtMidi::Api> compiled;
    RtMidi::getCompiledApi(compiled);
    if (std::find(compiled.begin(), compiled.end(), RtMidi::UNIX_JACK) == compiled.end())
        GTEST_SKIP() << "RtMidi is built without JACK";
    const char* was = std::getenv("JACK_DEFAULT_SERVER");
    const std::string server = was ? was : "";
    setenv("JACK_DEFAULT_SERVER", ("tw-no-such-server-" + std::to_string(getpid())).c_str(), 1);
    bool in_failed = false, out_failed = false;
    auto in = make_rtmidi_in(RtMidi::UNIX_JACK, "TONEWRIGHT", &in_failed);
    auto out = make_rtmidi_out(RtMidi::UNIX_JACK, "TONEWRIGHT", &out_failed);
    if (was)
        setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    else
        unsetenv("JACK_DEFAULT_SERVER");
    EXPECT_FALSE(in);
    EXPECT_TRUE(in_failed);
    EXPECT_FALSE(out);
    EXPECT_TRUE(out_failed);
    if (out) {
        EXPECT_EQ(out->getPortCount(), 0u);
    }
}

// A stand-in for a JACK server's request socket, listening as jackd's does
// under the server name set in JACK_DEFAULT_SERVER for the test's time.
class ListeningServer {
  public:
    explicit ListeningServer(bool listen_now) {
        const char* was = std::getenv("JACK_DEFAULT_SERVER");
        if (was) was_ = was;
        had_ = was != nullptr;
        const std::string name = "tw-patience-" + std::to_string(getpid());
        setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
        path_ = "/dev/shm/jack_" + name + "_" +
                std::to_string(std::getenv("JACK_PROMISCUOUS_SERVER") ? 0u : unsigned(geteuid())) +
                "_0";
        if (listen_now) start();
    }
    ~ListeningServer() {
        stop();
        if (had_)
            setenv("JACK_DEFAULT_SERVER", was_.c_str(), 1);
        else
            unsetenv("JACK_DEFAULT_SERVER");
    }
    void start() {
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path_.c_str());
        unlink(path_.c_str());
        ASSERT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << path_;
        ASSERT_EQ(listen(fd_, 16), 0);
    }
    // As a server that ended: the socket file stays, nobody listens.
    void stop() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    void remove() {
        stop();
        unlink(path_.c_str());
    }

  private:
    std::string path_, was_;
    bool had_ = false;
    int fd_ = -1;
};

// A client the server does not give is asked for again while the server
// listens (a loaded server gives it later), and not at all when no server is
// there or the one that was has ended.
TEST(JackTransport, AClientNotGivenIsAskedForAgainWhileTheServerListens) {
    struct Case {
        const char* what;
        bool listening;
        int refusals;          // before the client is given
        int server_ends_after; // during this request; -1: never
        bool given;
        int attempts;
    };
    const Case cases[] = {
        {"no server: asked once", false, 100, -1, false, 1},
        {"a busy server gives it at the fifth request", true, 4, -1, true, 5},
        {"the server ends during the second request: no third", true, 100, 2, false, 2},
    };
    for (const Case& c : cases) {
        ListeningServer server(c.listening);
        int attempts = 0;
        bool given = ask_jack_patiently([&] {
            ++attempts;
            if (attempts == c.server_ends_after) server.stop();
            return attempts > c.refusals;
        });
        EXPECT_EQ(given, c.given) << c.what;
        EXPECT_EQ(attempts, c.attempts) << c.what;
        server.remove();
    }
}

TEST(JackTransport, APortThatIsNotThereIsNamedWithTheWayOut) {
    std::string error, notice;
    auto t = open_midi(headless_host(), "no such port 7f3a", "", error, notice, open_simulation);
    EXPECT_FALSE(t);
    EXPECT_NE(error.find("no such port 7f3a"), std::string::npos) << error;
    EXPECT_NE(error.find("--list-ports"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

} // namespace
} // namespace tw
