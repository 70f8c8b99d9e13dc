// The host's own part, whatever the backend: the wait sleeps until the
// earliest of its deadline and those of the timed objects, serves those that
// are due, and throws the quit once; timed objects added or removed while
// others are served.
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/midi_transport.h"
#include "tests/support/pc_reset.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

namespace tw {
namespace {

// A host on a clock of its own: block() records how long it was asked to
// sleep and moves the clock to that deadline.
class ClockHost : public Host {
  public:
    std::int64_t now = 0;
    std::vector<std::int64_t> blocked; // the deadlines block() was given
    std::int64_t now_us() override { return now; }
    void wake() override {}
    void tone(unsigned) override {}
    void sleep_ms(unsigned) override {}
    bool start_graphics() override { return true; }
    void stop_graphics() override {}
    std::vector<MidiTransport*> told; // what set_transport was given
    void set_transport(MidiTransport* t) override { told.push_back(t); }

  protected:
    void block(std::int64_t deadline_us) override {
        blocked.push_back(deadline_us);
        if (deadline_us > now) now = deadline_us;
    }
    void pump() override {}
};

// A timed object that takes itself off its host's list as it goes, as a
// transport does when it is closed.
struct Alarm : Timed {
    Alarm(Host& h, std::int64_t first) : host(h), at(first) {}
    ~Alarm() override { host.remove_timed(this); }
    Alarm(const Alarm&) = delete;
    Alarm& operator=(const Alarm&) = delete;

    Host& host;
    std::int64_t at;                  // -1: nothing scheduled
    std::vector<std::int64_t> served; // the times service() was called at
    std::function<void()> on_service;
    std::int64_t next_deadline_us() override { return at; }
    void service(std::int64_t now_us) override {
        served.push_back(now_us);
        at = -1;
        if (on_service) on_service();
    }
};

TEST(HostWait, SleepsUntilTheEarliestDeadline) {
    const struct {
        const char* what;
        std::int64_t wait_until;
        std::vector<std::int64_t> alarms;
        std::int64_t slept_until;
    } cases[] = {
        {"no deadline, nothing timed: sleeps until an event", -1, {}, -1},
        {"its own deadline alone", 800, {}, 800},
        {"a timed object's earlier deadline", 800, {500, 300}, 300},
        {"its own earlier than any timed", 200, {500, 300}, 200},
        {"no deadline of its own: the timed one's", -1, {700}, 700},
        {"timed objects with nothing scheduled do not count", 900, {-1, -1}, 900},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClockHost host;
        std::deque<Alarm> alarms;
        for (std::int64_t at : c.alarms)
            host.add_timed(&alarms.emplace_back(host, at));
        host.wait(c.wait_until);
        EXPECT_EQ(host.blocked, std::vector<std::int64_t>{c.slept_until});
    }
}

TEST(HostWait, ServesWhatIsDueOnceAndLeavesTheRest) {
    ClockHost host;
    Alarm soon(host, 100), later(host, 5000);
    host.add_timed(&soon);
    host.add_timed(&soon); // added twice: still one
    host.add_timed(&later);
    host.wait(-1);
    EXPECT_EQ(soon.served, std::vector<std::int64_t>{100});
    EXPECT_TRUE(later.served.empty());
    host.remove_timed(&later);
    host.wait(200);
    EXPECT_TRUE(later.served.empty()); // removed: never served
    EXPECT_EQ(soon.served.size(), 1u);
}

TEST(HostWait, AnObjectRemovedWhileAnotherIsServedIsNotCalled) {
    ClockHost host;
    Alarm first(host, 100), second(host, 100);
    first.on_service = [&] { host.remove_timed(&second); }; // as a transport closed in a service
    host.add_timed(&first);
    host.add_timed(&second);
    host.wait(-1);
    EXPECT_EQ(first.served.size(), 1u);
    EXPECT_TRUE(second.served.empty());
}

TEST(HostWait, AnObjectAddedWhileServedIsServedFromTheNextWait) {
    ClockHost host;
    Alarm first(host, 100), added(host, 100);
    first.on_service = [&] { host.add_timed(&added); };
    host.add_timed(&first);
    host.wait(-1);
    EXPECT_TRUE(added.served.empty());
    host.wait(-1);
    EXPECT_EQ(added.served, std::vector<std::int64_t>{100});
    EXPECT_EQ(host.blocked, (std::vector<std::int64_t>{100, 100}));
}

TEST(HostWait, AnObjectThatRemovesItselfInItsServiceIsServedOnce) {
    ClockHost host;
    Alarm self(host, 50);
    self.on_service = [&] { host.remove_timed(&self); };
    host.add_timed(&self);
    host.wait(-1);
    self.at = 60;
    host.wait(100);
    EXPECT_EQ(self.served, std::vector<std::int64_t>{50});
}

TEST(HostWait, AQuitAskedForIsThrownOnceAndTheWaitsAfterItDoNotSleep) {
    ClockHost host;
    host.wait(10);
    EXPECT_FALSE(host.quitting());
    host.request_quit();
    EXPECT_THROW(host.wait(1000), ProgramQuit);
    EXPECT_TRUE(host.quitting());
    EXPECT_NO_THROW(host.wait(1000)); // the exit sequence waits again: no second throw
    EXPECT_NO_THROW(host.poll());
    EXPECT_EQ(host.blocked, std::vector<std::int64_t>{10}); // nor any sleep
}

TEST(HostWait, AQuitAskedForDuringTheSleepIsThrownAfterIt) {
    ClockHost host;
    Alarm signal(host, 100);
    signal.on_service = [&] { host.request_quit(); }; // as a signal's thread would
    host.add_timed(&signal);
    EXPECT_THROW(host.wait(-1), ProgramQuit);
    EXPECT_EQ(host.blocked, std::vector<std::int64_t>{100});
}

struct QuietPort : MidiTransport {
    std::string name() const override { return "quiet"; }
    bool receive(std::uint8_t&) override { return false; }
    void send(const std::uint8_t*, std::size_t) override {}
};

// The host learns the transport from power-on, once, and that it is gone
// from power-off.
TEST(HostWait, PowerOnTellsTheHostItsTransportOnceAndPowerOffThatItIsGone) {
    ClockHost host;
    QuietPort port;
    auto pc = std::make_unique<Pc>(host, PcDesc{&port});
    EXPECT_EQ(host.told, std::vector<MidiTransport*>{&port});
    pc.reset();
    EXPECT_EQ(host.told, (std::vector<MidiTransport*>{&port, nullptr}));
}

} // namespace
} // namespace tw
