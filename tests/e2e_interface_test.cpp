// The MIDI interface going away while the editor runs: the pseudo-terminal
// hung up and opened again, the JACK server stopped and started again. The
// editor keeps running, says so in its window title, and takes dumps again
// once the port is back. And a round trip through JACK.
#include "tests/support/e2e_jack.h"
#include "tests/support/e2e_journey.h"

namespace tw::test {
namespace {

using InterfaceGoesAway = WindowTest;

TEST_F(InterfaceGoesAway, APseudoTerminalHungUpAndOpenedAgain) {
    JourneyOptions o;
    o.junosim_link = true;
    Step start = keys("start", {"space"});
    start.check = title_says("TONEWRIGHT - raw:");
    Step hangup = synth("the line hangs up for four seconds", "hangup 4000");
    hangup.check = title_says("(MIDI disconnected)");
    Step back = keys("the line is back", {});
    back.check = title_says("(MIDI disconnected)", false);
    run_journey({start, synth("patch button A11", "patch A11"), hangup, back,
                 synth("dumps are taken again", "patch A12"),
                 keys("and F6 reaches the synthesizer", {"F6"})},
                o);
}

class ThroughJack : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped()) return;
        std::string why = jack_unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
        std::string error;
        ASSERT_TRUE(jack_.start(error)) << error;
    }
    PrivateJack jack_;
};

TEST_F(ThroughJack, TheServerStoppedAndStartedAgain) {
    JourneyOptions o;
    o.env = jack_.env();
    Step stop = keys("the JACK server stops", {});
    stop.real_only = [this](JourneyRun&) { jack_.stop(); };
    Step again = keys("the server and the synthesizer's port are back", {});
    again.real_only = [this](JourneyRun& run) {
        std::string error;
        ASSERT_TRUE(jack_.start(error)) << error;
        ASSERT_TRUE(run.restart_junosim(true));
    };
    run_port_away_and_back(o, "through JACK", stop, again);
}

} // namespace
} // namespace tw::test
