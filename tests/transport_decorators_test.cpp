// What stands in front of a MIDI transport (the editor's --bank recorder, the
// split of --midi-in and --midi-out) passes every call to the transport
// behind it that it does not handle itself, and hands back its answer: a
// decorator that lost a call would silently lose a port's feature, such as
// being read in the window's wait.
#include "bank/bank_keeper.h"
#include "commands/bank_recorder.h"
#include "host/midi/split_transport.h"
#include "tests/support/recording_transport.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tw {
namespace {

using Log = std::vector<std::string>;

// A decorator in front of recording transports: `in` is the one read (and
// the one behind, for a decorator of one port), `out` the one written to,
// nullptr when there is one port.
struct Made {
    std::unique_ptr<MidiTransport> decorator;
    test::RecordingTransport* in = nullptr;
    test::RecordingTransport* out = nullptr;
};

void no_tell(const std::string&) {}

Made bank_recorder(bool fast) {
    static test::TempDir dir("tw-decorators");
    BankKeeper keeper;
    std::string error, skipped;
    EXPECT_TRUE(keeper.open(dir / "bank.syx", error, skipped)) << error;
    auto port = std::make_unique<test::RecordingTransport>("USB MIDI", fast);
    Made m;
    m.in = port.get();
    m.decorator = std::make_unique<BankRecorder>(std::move(port), std::move(keeper), no_tell);
    m.in->log.clear(); // what its making asked of the port (its tap) is no call under test
    return m;
}

Made split(bool fast) {
    auto in = std::make_unique<test::RecordingTransport>("IN", fast);
    auto out = std::make_unique<test::RecordingTransport>("OUT", fast);
    Made m;
    m.in = in.get();
    m.out = out.get();
    m.decorator = std::make_unique<SplitTransport>(std::move(in), std::move(out));
    return m;
}

// A call on the decorator, and its answer written out.
using Call = std::function<std::string(MidiTransport&)>;

std::string via_host_wait(MidiTransport& t, const std::function<std::string(MidiHostWait&)>& f) {
    MidiHostWait* w = t.host_wait();
    return w ? f(*w) : "no host wait";
}

struct Case {
    const char* decorator;
    Made (*make)(bool fast);
    bool fast; // the transports behind offer the host's wait
    const char* method;
    Call call;
    const char* answer;
    Log in_log;
    Log out_log; // unused for a decorator of one port
};

const Call name = [](MidiTransport& t) { return t.name(); };
const Call connected = [](MidiTransport& t) { return std::string(t.connected() ? "yes" : "no"); };
const Call receive = [](MidiTransport& t) {
    std::uint8_t b = 0;
    bool got = t.receive(b);
    return std::string(got ? "got " : "none ") + std::to_string(b);
};
const Call send = [](MidiTransport& t) {
    const std::uint8_t msg[3] = {0xC0, 0x08, 0x00};
    t.send(msg, 2);
    return std::string();
};
const Call uart_on = [](MidiTransport& t) {
    t.uart_mode(true);
    return std::string();
};
const Call take_held = [](MidiTransport& t) {
    t.take_held();
    return std::string();
};
const Call read_in_wait = [](MidiTransport& t) {
    return via_host_wait(t, [](MidiHostWait& w) {
        w.read_in_host_wait(true);
        return std::string("read");
    });
};
const Call ready_fd = [](MidiTransport& t) {
    return via_host_wait(t, [](MidiHostWait& w) { return std::to_string(w.ready_fd()); });
};
const Call take_ready = [](MidiTransport& t) {
    return via_host_wait(t, [](MidiHostWait& w) {
        w.take_ready(1);
        return std::string("taken");
    });
};
const Call simulated = [](MidiTransport& t) { return std::string(t.simulated() ? "yes" : "no"); };
const Call tap = [](MidiTransport& t) {
    return std::string(t.tap_arrivals([](const std::uint8_t*, std::size_t) {}) ? "tapped"
                                                                               : "not tapped");
};
const Call last_arrival = [](MidiTransport& t) {
    return via_host_wait(t, [](MidiHostWait& w) { return std::to_string(w.last_arrival_ns()); });
};

const Case cases[] = {
    {"BankRecorder", bank_recorder, true, "name", name, "USB MIDI", {"name"}, {}},
    {"BankRecorder", bank_recorder, true, "connected", connected, "no", {"connected"}, {}},
    {"BankRecorder", bank_recorder, true, "receive", receive, "got 90", {"receive"}, {}},
    {"BankRecorder", bank_recorder, true, "send", send, "", {"send C0 08"}, {}},
    {"BankRecorder", bank_recorder, true, "uart_mode", uart_on, "", {"uart_mode on"}, {}},
    {"BankRecorder", bank_recorder, true, "take_held", take_held, "", {"take_held"}, {}},
    {"BankRecorder",
     bank_recorder,
     true,
     "read_in_host_wait",
     read_in_wait,
     "read",
     {"read_in_host_wait on"},
     {}},
    {"BankRecorder", bank_recorder, true, "ready_fd", ready_fd, "42", {"ready_fd"}, {}},
    {"BankRecorder", bank_recorder, true, "take_ready", take_ready, "taken", {"take_ready 1"}, {}},
    {"BankRecorder",
     bank_recorder,
     true,
     "last_arrival_ns",
     last_arrival,
     "123456789",
     {"last_arrival_ns"},
     {}},
    {"BankRecorder", bank_recorder, false, "host_wait", ready_fd, "no host wait", {}, {}},
    {"BankRecorder", bank_recorder, true, "simulated", simulated, "yes", {"simulated"}, {}},
    {"BankRecorder", bank_recorder, true, "tap_arrivals", tap, "tapped", {"tap_arrivals"}, {}},

    {"SplitTransport", split, true, "name", name, "IN / OUT", {"name"}, {"name"}},
    {"SplitTransport", split, true, "connected", connected, "no", {"connected"}, {}},
    {"SplitTransport", split, true, "receive", receive, "got 90", {"receive"}, {}},
    {"SplitTransport", split, true, "send", send, "", {}, {"send C0 08"}},
    {"SplitTransport", split, true, "uart_mode", uart_on, "", {"uart_mode on"}, {"uart_mode on"}},
    {"SplitTransport", split, true, "take_held", take_held, "", {"take_held"}, {}},
    {"SplitTransport",
     split,
     true,
     "read_in_host_wait",
     read_in_wait,
     "read",
     {"read_in_host_wait on"},
     {}},
    {"SplitTransport", split, true, "ready_fd", ready_fd, "42", {"ready_fd"}, {}},
    {"SplitTransport", split, true, "take_ready", take_ready, "taken", {"take_ready 1"}, {}},
    {"SplitTransport",
     split,
     true,
     "last_arrival_ns",
     last_arrival,
     "123456789",
     {"last_arrival_ns"},
     {}},
    {"SplitTransport", split, false, "host_wait", ready_fd, "no host wait", {}, {}},
    // What is received is the input's: whether it is simulated, and its arrivals.
    {"SplitTransport", split, true, "simulated", simulated, "yes", {"simulated"}, {}},
    {"SplitTransport", split, true, "tap_arrivals", tap, "tapped", {"tap_arrivals"}, {}},
};

class TransportDecorator : public ::testing::TestWithParam<Case> {};

TEST_P(TransportDecorator, PassesTheCallOnAndItsAnswerBack) {
    const Case& c = GetParam();
    Made m = c.make(c.fast);
    EXPECT_EQ(c.call(*m.decorator), c.answer);
    EXPECT_EQ(m.in->log, c.in_log);
    if (m.out) {
        EXPECT_EQ(m.out->log, c.out_log);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryDecoratorEveryMethod, TransportDecorator, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string n = std::string(info.param.decorator) + "_" +
                                             info.param.method +
                                             (info.param.fast ? "" : "_none_behind");
                             return n;
                         });

} // namespace
} // namespace tw
