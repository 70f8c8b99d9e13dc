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
#include <vector>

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

// A call on a decorator: its answer and the calls each transport behind it
// then saw.
struct Expected {
    const char* method;
    Call call;
    bool fast; // the transports behind offer the host's wait
    const char* answer;
    Log in_log;
    Log out_log; // unused for a decorator of one port
};

// The calls that go to the port read from, answered the same through every
// decorator. What is received is the input's: whether it is simulated, and
// its arrivals.
const Expected reading_calls[] = {
    {"connected", connected, true, "no", {"connected"}, {}},
    {"receive", receive, true, "got 90", {"receive"}, {}},
    {"take_held", take_held, true, "", {"take_held"}, {}},
    {"read_in_host_wait", read_in_wait, true, "read", {"read_in_host_wait on"}, {}},
    {"ready_fd", ready_fd, true, "42", {"ready_fd"}, {}},
    {"take_ready", take_ready, true, "taken", {"take_ready 1"}, {}},
    {"last_arrival_ns", last_arrival, true, "123456789", {"last_arrival_ns"}, {}},
    {"host_wait", ready_fd, false, "no host wait", {}, {}},
    {"simulated", simulated, true, "yes", {"simulated"}, {}},
    {"tap_arrivals", tap, true, "tapped", {"tap_arrivals"}, {}},
};

// Each decorator, with the calls whose answer or port is its own.
const struct Decorator {
    const char* name;
    Made (*make)(bool fast);
    std::vector<Expected> own;
} decorators[] = {
    {"BankRecorder",
     bank_recorder,
     {{"name", name, true, "USB MIDI", {"name"}, {}},
      {"send", send, true, "", {"send C0 08"}, {}},
      {"uart_mode", uart_on, true, "", {"uart_mode on"}, {}}}},
    {"SplitTransport",
     split,
     {{"name", name, true, "IN / OUT", {"name"}, {"name"}},
      {"send", send, true, "", {}, {"send C0 08"}},
      {"uart_mode", uart_on, true, "", {"uart_mode on"}, {"uart_mode on"}}}},
};

struct Case {
    const char* decorator;
    Made (*make)(bool fast);
    Expected e;
};

std::vector<Case> every_decorator_every_method() {
    std::vector<Case> cases;
    for (const Decorator& d : decorators) {
        for (const Expected& e : d.own)
            cases.push_back({d.name, d.make, e});
        for (const Expected& e : reading_calls)
            cases.push_back({d.name, d.make, e});
    }
    return cases;
}

class TransportDecorator : public ::testing::TestWithParam<Case> {};

TEST_P(TransportDecorator, PassesTheCallOnAndItsAnswerBack) {
    const Case& c = GetParam();
    Made m = c.make(c.e.fast);
    EXPECT_EQ(c.e.call(*m.decorator), c.e.answer);
    EXPECT_EQ(m.in->log, c.e.in_log);
    if (m.out) {
        EXPECT_EQ(m.out->log, c.e.out_log);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryDecoratorEveryMethod, TransportDecorator,
                         ::testing::ValuesIn(every_decorator_every_method()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string n = std::string(info.param.decorator) + "_" +
                                             info.param.e.method +
                                             (info.param.e.fast ? "" : "_none_behind");
                             return n;
                         });

} // namespace
} // namespace tw
