// Shift+F6 through the editor's main loop on the headless host: the patch
// sent, the notes struck on the send channel and released after their hold
// while the editor goes on, and every way the notes end before that (a key,
// leaving the library screen, the end of the program, a signal, a port that
// goes away) ending them with their note-offs and All Notes Off.
#include "mainloop/mainloop.h"
#include "pc/mpu401.h"
#include "tests/support/fake_library.h"
#include "tests/support/headless_host.h"
#include "tests/support/juno_messages.h"
#include "tests/support/library_fixture.h"
#include "tests/support/pc_reset.h"
#include "tests/support/script_transport.h"

#include <memory>
#include <string>

namespace tw::test {
namespace {

constexpr std::int64_t PRESS = 1000 * MS; // Shift+F6 is pressed at 1 s
constexpr int HOLD_MS = 2500;
const Key AUDITION = ext(SCAN_SHIFT_F6);

// The notes C3 E3 G3 on channel `ch` (1..16), written out.
std::vector<Bytes> note_ons(int ch = 1) {
    const std::uint8_t s = std::uint8_t(0x90 + ch - 1);
    return {{s, 0x30, 0x64}, {s, 0x34, 0x64}, {s, 0x37, 0x64}};
}
std::vector<Bytes> note_offs(int ch = 1) {
    const std::uint8_t s = std::uint8_t(0x90 + ch - 1);
    return {{s, 0x30, 0x00}, {s, 0x34, 0x00}, {s, 0x37, 0x00}};
}
Bytes all_notes_off(int ch = 1) {
    return {std::uint8_t(0xB0 + ch - 1), 0x7B, 0x00};
}

// A port that can be unplugged: while away it is not connected and takes nothing.
struct UnpluggableTransport : ScriptTransport {
    bool present = true;
    bool connected() const override { return present; }
    void send(const std::uint8_t* msg, std::size_t n) override {
        if (present) ScriptTransport::send(msg, n);
    }
};

class AuditionTest : public LibraryTest {
  protected:
    void SetUp() override {
        LibraryTest::SetUp();
        transport = std::make_unique<UnpluggableTransport>();
        reset_pc(transport.get(), nullptr, &library);
        audition_phrase({48, 52, 55}, HOLD_MS);
        int driver = 3, gmode = 1;
        initgraph(&driver, &gmode, "");
        test::pc().keyboard.push(' '); // leaves the intro
    }
    void TearDown() override {
        test::pc().mpu.connect(nullptr);
        transport.reset();
        LibraryTest::TearDown();
    }

  public:
    void at(std::int64_t t, std::function<void()> f) { headless_host().at(t, std::move(f)); }
    void key_at(std::int64_t t, Key k) {
        at(t, [k] {
            k.extended ? test::pc().keyboard.push_extended(k.code)
                       : test::pc().keyboard.push(k.code);
        });
    }

  protected:
    // The messages sent from `from` on (a time on the virtual clock) that are
    // no MPU-401 start-up: patch sends and channel messages.
    std::vector<Bytes> sent_from(std::int64_t from, std::vector<std::int64_t>* when = nullptr) {
        std::vector<Bytes> out;
        for (std::size_t k = 0; k < transport->sent.size(); ++k) {
            if (transport->sent_at[k] < from) continue;
            out.push_back(transport->sent[k]);
            if (when) when->push_back(transport->sent_at[k]);
        }
        return out;
    }
    FakeLibrary library;
    std::unique_ptr<UnpluggableTransport> transport;
};

std::vector<Bytes> joined(std::initializer_list<std::vector<Bytes>> parts) {
    std::vector<Bytes> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes record_send() {
    return patch_send_of(dump_message(0, 0, 0, 0, true));
} // the record at start-up

TEST_F(AuditionTest, SendsThePatchThenStrikesTheNotesAndReleasesThemAfterTheHold) {
    key_at(PRESS, AUDITION);
    // The editor goes on during the hold: F4 is pressed after it and ends the program later.
    at(PRESS + HOLD_MS * MS + 500 * MS, [] {});
    key_at(PRESS + 5000 * MS, ext(SCAN_F1));
    EXPECT_EQ(editor_main(), 0);
    std::vector<std::int64_t> when;
    const std::vector<Bytes> got = sent_from(PRESS, &when);
    ASSERT_GE(got.size(), 7u);
    EXPECT_EQ(std::vector<Bytes>(got.begin(), got.begin() + 7),
              joined({{record_send()}, note_ons(), note_offs()}));
    EXPECT_EQ(when[1], PRESS);
    EXPECT_EQ(when[4], PRESS + HOLD_MS * MS) << "released after the hold, not later";
    EXPECT_EQ(got.size(), 7u) << "nothing more: F1 found no note sounding";
}

TEST_F(AuditionTest, TheNotesGoOnTheSendChannel) {
    key_at(PRESS - 500 * MS, ext(SCAN_F4)); // channel 2
    key_at(PRESS, AUDITION);
    key_at(PRESS + 5000 * MS, ext(SCAN_F1));
    EXPECT_EQ(editor_main(), 0);
    const std::vector<Bytes> got = sent_from(PRESS);
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(std::vector<Bytes>(got.begin() + 1, got.end()), joined({note_ons(2), note_offs(2)}));
}

// What ends the notes before their hold runs out, at 500 ms into it.
struct Ender {
    const char* why;
    std::function<void(AuditionTest&, std::int64_t)> act;
    std::vector<Bytes> after; // sent after the note-offs and All Notes Off
};

class AuditionEnders : public AuditionTest, public ::testing::WithParamInterface<Ender> {};

TEST_P(AuditionEnders, EndTheNotesWithTheirNoteOffsAndAllNotesOff) {
    const std::int64_t end = PRESS + 500 * MS;
    key_at(PRESS, AUDITION);
    GetParam().act(*this, end);
    key_at(PRESS + 6000 * MS, ext(SCAN_F1));
    EXPECT_EQ(editor_main(), 0);
    std::vector<std::int64_t> when;
    const std::vector<Bytes> got = sent_from(PRESS, &when);
    const std::vector<Bytes> want =
        joined({{record_send()}, note_ons(), note_offs(), {all_notes_off()}, GetParam().after});
    EXPECT_EQ(got, want);
    ASSERT_GE(when.size(), 5u);
    EXPECT_LT(when[4], PRESS + HOLD_MS * MS) << "ended before the hold ran out";
}

void press(AuditionTest& t, std::int64_t at, Key k) {
    t.key_at(at, k);
}

const Ender enders[] = {
    {"an ordinary key", [](AuditionTest& t, std::int64_t at) { press(t, at, {'x'}); }, {}},
    {"ESC", [](AuditionTest& t, std::int64_t at) { press(t, at, {27}); }, {}},
    {"an editing key", [](AuditionTest& t, std::int64_t at) { press(t, at, ext(SCAN_DOWN)); }, {}},
    {"F6", [](AuditionTest& t, std::int64_t at) { press(t, at, ext(SCAN_F6)); }, {record_send()}},
    {"Shift+F6 again", [](AuditionTest& t, std::int64_t at) { press(t, at, ext(SCAN_SHIFT_F6)); },
     joined({{record_send()}, note_ons(), note_offs()})},
    {"F1, the end of the program",
     [](AuditionTest& t, std::int64_t at) { press(t, at, ext(SCAN_F1)); },
     {}},
    {"a signal",
     [](AuditionTest& t, std::int64_t at) { t.at(at, [] { headless_host().request_quit(); }); },
     {}},
};

INSTANTIATE_TEST_SUITE_P(Audition, AuditionEnders, ::testing::ValuesIn(enders),
                         [](const auto& info) {
                             std::string n;
                             for (const char* c = info.param.why; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) n += *c;
                             return n;
                         });

TEST_F(AuditionTest, APortThatGoesAwayGetsTheNoteOffsWhenItIsBack) {
    key_at(PRESS, AUDITION);
    at(PRESS + 300 * MS, [this] { transport->present = false; });
    at(PRESS + 1200 * MS, [this] { transport->present = true; });
    key_at(PRESS + 6000 * MS, ext(SCAN_F1));
    EXPECT_EQ(editor_main(), 0);
    std::vector<std::int64_t> when;
    const std::vector<Bytes> got = sent_from(PRESS, &when);
    EXPECT_EQ(got, joined({{record_send()}, note_ons(), note_offs(), {all_notes_off()}}));
    ASSERT_GE(when.size(), 5u);
    EXPECT_GE(when[4], PRESS + 1200 * MS);
    EXPECT_LE(when[4], PRESS + 1200 * MS + PHRASE_OWED_CHECK_US) << "soon after it is back";
}

TEST_F(AuditionTest, OnTheLibraryScreenThePatchUnderTheCursorIsHeardAndLeavingEndsIt) {
    library.put("PATCH 1", "", false, 1);
    library.put("PATCH 2", "", false, 2);
    key_at(PRESS, ext(SCAN_SHIFT_F2));
    key_at(PRESS + 1000 * MS, ext(SCAN_DOWN));
    const std::int64_t heard = PRESS + 2000 * MS;
    key_at(heard, AUDITION);
    key_at(heard + 400 * MS, ext(SCAN_UP)); // any key ends it
    key_at(heard + 1000 * MS, AUDITION);
    key_at(heard + 1500 * MS, {27}); // leaving the screen ends it
    std::vector<std::uint8_t> shown;
    at(heard + 2000 * MS, [&] { shown.assign(data + REC_SLIDERS, data + REC_SLIDERS + 16); });
    key_at(heard + 3000 * MS, ext(SCAN_F1));
    EXPECT_EQ(editor_main(), 0);
    Bytes second = {0xF0, 0x41, 0x31, 0x00, 0x00};
    Bytes first = second;
    for (int k = 0; k < 18; ++k) {
        second.push_back(2);
        first.push_back(1);
    }
    second.push_back(0xF7);
    first.push_back(0xF7);
    EXPECT_EQ(sent_from(heard), joined({{second},
                                        note_ons(),
                                        note_offs(),
                                        {all_notes_off()},
                                        {first},
                                        note_ons(),
                                        note_offs(),
                                        {all_notes_off()}}));
    EXPECT_EQ(shown, std::vector<std::uint8_t>(16, 0)) << "the patch screen keeps its patch";
}

} // namespace
} // namespace tw::test
