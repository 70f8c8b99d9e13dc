// Editing from the keyboard through the real main loop on the headless host:
// the keys typed, the messages the synthesizer gets after each, and the
// patch record they leave.
#include "core/state.h"
#include "display/display.h"
#include "mainloop/mainloop.h"
#include "pc/mpu401.h"
#include "pc/pc.h"
#include "tests/support/fake_library.h"
#include "tests/support/headless_host.h"
#include "tests/support/juno_messages.h"
#include "tests/support/patch_files.h"
#include "tests/support/pc_reset.h"
#include "tests/support/screen.h"
#include "tests/support/script_transport.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace tw::test {
namespace {

constexpr std::int64_t STEP_US = 100 * MS;        // steps of a script, far apart
constexpr std::int64_t FIRST_STEP_US = 1000 * MS; // after the first dump
constexpr std::int64_t CHANGE_WIRE_US = 7 * WIRE_BYTE_US;

// One step: keys typed together (scan codes of extended keys, or ordinary
// characters), or a message from the synthesizer.
struct Action {
    std::vector<std::uint8_t> scans;
    Bytes received;
    std::string typed;
};
Action keys(std::vector<std::uint8_t> scans) {
    return {std::move(scans), {}, {}};
}
Action from_synth(Bytes b) {
    return {{}, std::move(b), {}};
}
Action typing(std::string text) {
    return {{}, {}, std::move(text)};
}

// What a step left: the record and the messages sent during it.
struct After {
    std::array<std::uint8_t, 28> record;
    std::vector<Bytes> sent;
    std::vector<std::int64_t> sent_at; // when each of them was sent
    std::vector<std::uint8_t> page;    // page 0
};

class EditKeysTest : public ::testing::Test {
  protected:
    void SetUp() override {
        line = std::make_unique<test::ScriptTransport>();
        test::reset_pc(line.get(), nullptr, library.get());
    }
    void TearDown() override {
        test::pc().mpu.connect(nullptr);
        line.reset();
    }
    void again() {
        TearDown();
        SetUp();
    }

    // Runs the editor: a key ends the intro, `first` arrives, then the steps
    // one by one, each looked at before the next; F1 after the last.
    std::vector<After> run(const Bytes& first, const std::vector<Action>& steps) {
        test::pc().keyboard.push(' ');
        line->paced(500 * MS, first);
        std::vector<After> after(steps.size());
        for (std::size_t k = 0; k < steps.size(); ++k) {
            std::int64_t t = FIRST_STEP_US + std::int64_t(k) * STEP_US;
            const Action& a = steps[k];
            if (!a.received.empty()) line->paced(t, a.received);
            headless_host().at(t, [a] {
                for (std::uint8_t s : a.scans)
                    test::pc().keyboard.push_extended(s);
                for (char ch : a.typed)
                    test::pc().keyboard.push(std::uint8_t(ch));
            });
            headless_host().at(t + STEP_US / 2, [this, &after, k] {
                std::memcpy(after[k].record.data(), data, 28);
                const std::uint8_t* p = &test::pc().ega.page[0][0][0];
                after[k].page.assign(p, p + Ega::width * Ega::height);
                after[k].sent.assign(line->sent.begin() + long(seen), line->sent.end());
                after[k].sent_at.assign(line->sent_at.begin() + long(seen), line->sent_at.end());
                seen = line->sent.size();
            });
        }
        headless_host().at(FIRST_STEP_US + std::int64_t(steps.size()) * STEP_US,
                           [] { test::pc().keyboard.push_extended(SCAN_F1); });
        seen = 0;
        EXPECT_EQ(editor_main(), 0);
        return after;
    }

    std::unique_ptr<test::ScriptTransport> line; // the line to the synthesizer
    std::unique_ptr<test::FakeLibrary>
        library; // behind the library port, when a test puts one there
    std::size_t seen = 0;
};

// Down as often as it takes to reach `row` from the top.
std::vector<std::uint8_t> to_row(int row) {
    return std::vector<std::uint8_t>(std::size_t(row), SCAN_DOWN);
}

struct StepKey {
    const char* name;
    std::uint8_t scan;
    int (*to)(int from);
};

const StepKey step_keys[] = {
    {"Left", SCAN_LEFT, [](int v) { return std::max(v - 1, 0); }},
    {"Right", SCAN_RIGHT, [](int v) { return std::min(v + 1, 127); }},
    {"PgDn", SCAN_PAGE_DOWN, [](int v) { return std::max(v - 8, 0); }},
    {"PgUp", SCAN_PAGE_UP, [](int v) { return std::min(v + 8, 127); }},
    {"Home", SCAN_HOME, [](int) { return 0; }},
    {"End", SCAN_END, [](int) { return 127; }},
};

// Every slider row from 0, 1, 126 and 127 with each step key, each change
// undone again with F12: the change is sent at once, on the send channel,
// and the record holds it; a key that leads nowhere sends nothing.
TEST_F(EditKeysTest, EverySliderRowWithEveryStepKeyFromItsEnds) {
    const std::uint8_t starts[] = {0, 1, 126, 127};
    for (int row = 0; row < 16; ++row)
        for (std::uint8_t v : starts) {
            SCOPED_TRACE("row " + std::to_string(row) + " from " + std::to_string(v));
            again();
            Bytes d = dump_message(3, v, 0x11, 0x05, true);
            std::vector<Action> steps = {keys(to_row(row))};
            for (const StepKey& k : step_keys) {
                steps.push_back(keys({k.scan}));
                steps.push_back(keys({SCAN_F12}));
            }
            std::vector<After> after = run(d, steps);
            EXPECT_TRUE(after[0].sent.empty()) << "choosing a row sends nothing";
            for (std::size_t s = 0; s < std::size(step_keys); ++s) {
                const StepKey& k = step_keys[s];
                SCOPED_TRACE(k.name);
                int to = k.to(v);
                const After& changed = after[1 + 2 * s];
                const After& undone = after[2 + 2 * s];
                for (int other = 1; other <= 16; ++other)
                    EXPECT_EQ(changed.record[other], other == row + 1 ? to : v) << other;
                EXPECT_EQ(undone.record[row + 1], v);
                if (to == v) {
                    EXPECT_TRUE(changed.sent.empty());
                    EXPECT_TRUE(undone.sent.empty());
                } else {
                    EXPECT_EQ(changed.sent, std::vector<Bytes>{change_message(row, to)});
                    EXPECT_EQ(undone.sent, std::vector<Bytes>{change_message(row, v)});
                }
            }
        }
}

// A switch row steps through its settings; the switch byte sent and kept
// changes only the bits of that setting.
struct SwitchCase {
    const char* row_name;
    int row;
    std::uint8_t start; // the switch byte of the dump
    std::vector<std::pair<std::uint8_t, int>>
        steps; // key, the switch byte after it (-1: unchanged)
};

const SwitchCase switch_cases[] = {
    // SW1 0x39: chorus off, sawtooth and pulse on, range 16'.
    {"chorus OFF, 1, 2",
     16,
     0x39,
     {{SCAN_RIGHT, 0x59},
      {SCAN_RIGHT, 0x19},
      {SCAN_RIGHT, -1},
      {SCAN_LEFT, 0x59},
      {SCAN_LEFT, 0x79},
      {SCAN_LEFT, -1},
      {SCAN_END, 0x19},
      {SCAN_HOME, 0x39},
      {SCAN_PAGE_UP, 0x19},
      {SCAN_PAGE_DOWN, 0x39}}},
    {"sawtooth OFF, ON",
     17,
     0x39,
     {{SCAN_LEFT, 0x29},
      {SCAN_LEFT, -1},
      {SCAN_RIGHT, 0x39},
      {SCAN_RIGHT, -1},
      {SCAN_HOME, 0x29},
      {SCAN_END, 0x39}}},
    {"pulse OFF, ON",
     18,
     0x39,
     {{SCAN_LEFT, 0x31}, {SCAN_PAGE_UP, 0x39}, {SCAN_PAGE_DOWN, 0x31}, {SCAN_END, 0x39}}},
    // Range bits 3 show as 5, a setting the Juno-106 does not have: the first step leads to 16'.
    {"range 16', 8', 4'",
     19,
     0x3B,
     {{SCAN_LEFT, 0x39},
      {SCAN_LEFT, -1},
      {SCAN_RIGHT, 0x3A},
      {SCAN_RIGHT, 0x3C},
      {SCAN_RIGHT, -1},
      {SCAN_LEFT, 0x3A},
      {SCAN_HOME, 0x39},
      {SCAN_END, 0x3C}}},
    // SW2 with the undecoded bits 5 and 6 set.
    {"HP filter 0 to 3",
     20,
     0x78,
     {{SCAN_RIGHT, 0x70},
      {SCAN_RIGHT, 0x68},
      {SCAN_RIGHT, 0x60},
      {SCAN_RIGHT, -1},
      {SCAN_LEFT, 0x68},
      {SCAN_HOME, 0x78},
      {SCAN_END, 0x60},
      {SCAN_PAGE_DOWN, 0x78}}},
    {"VCA ENV, GATE",
     21,
     0x65,
     {{SCAN_LEFT, 0x61}, {SCAN_LEFT, -1}, {SCAN_RIGHT, 0x65}, {SCAN_RIGHT, -1}}},
    {"ENV +, -", 22, 0x60, {{SCAN_RIGHT, 0x62}, {SCAN_RIGHT, -1}, {SCAN_HOME, 0x60}}},
    {"PWM LFO, MAN", 23, 0x7E, {{SCAN_RIGHT, 0x7F}, {SCAN_HOME, 0x7E}, {SCAN_END, 0x7F}}},
};

TEST_F(EditKeysTest, EverySwitchRowThroughAllItsSettings) {
    for (const SwitchCase& c : switch_cases) {
        SCOPED_TRACE(c.row_name);
        again();
        bool sw1 = c.row < 20;
        std::uint8_t other = sw1 ? 0x05 : 0x11; // the other switch byte, never touched
        Bytes d = sw1 ? dump_message(1, 40, c.start, other) : dump_message(1, 40, other, c.start);
        std::vector<Action> steps = {keys(to_row(c.row))};
        for (auto [scan, byte] : c.steps)
            steps.push_back(keys({scan}));
        std::vector<After> after = run(d, steps);
        int want = c.start;
        for (std::size_t s = 0; s < c.steps.size(); ++s) {
            SCOPED_TRACE("step " + std::to_string(s + 1));
            int byte = c.steps[s].second;
            if (byte < 0) {
                EXPECT_TRUE(after[s + 1].sent.empty());
            } else {
                want = byte;
                EXPECT_EQ(after[s + 1].sent, std::vector<Bytes>{change_message(
                                                 sw1 ? 0x10 : 0x11, std::uint8_t(byte))});
            }
            EXPECT_EQ(after[s + 1].record[sw1 ? REC_SW1 : REC_SW2], want);
            EXPECT_EQ(after[s + 1].record[sw1 ? REC_SW2 : REC_SW1], other);
        }
    }
}

// The patch as received, a cutoff edited twice: F11 sounds the received
// patch, F11 again the edited one; an editing key while comparing first
// brings the edited patch back.
TEST_F(EditKeysTest, CompareSendsTheReceivedPatchAndThenTheEditedOne) {
    Bytes d = dump_message(4, 30, 0x39, 0x60);
    Bytes edited = d;
    edited[10] = 37; // the cutoff, 35 + 2
    Bytes edited_more = d;
    edited_more[10] = 38;
    std::vector<After> after =
        run(d, {keys(to_row(5)), keys({SCAN_RIGHT, SCAN_RIGHT}), keys({SCAN_F11}), keys({SCAN_F11}),
                keys({SCAN_F11}), keys({SCAN_RIGHT}), keys({SCAN_F6})});
    EXPECT_EQ(after[1].sent, (std::vector<Bytes>{change_message(5, 36), change_message(5, 37)}));
    EXPECT_EQ(after[2].sent, std::vector<Bytes>{patch_send_of(d)});
    EXPECT_EQ(after[2].record[6], 35);
    EXPECT_EQ(after[3].sent, std::vector<Bytes>{patch_send_of(edited)});
    EXPECT_EQ(after[3].record[6], 37);
    EXPECT_EQ(after[4].sent, std::vector<Bytes>{patch_send_of(d)}); // comparing again
    EXPECT_EQ(after[5].sent, (std::vector<Bytes>{patch_send_of(edited), change_message(5, 38)}));
    EXPECT_EQ(after[5].record[6], 38);
    EXPECT_EQ(after[6].sent,
              std::vector<Bytes>{patch_send_of(edited_more)}); // F6 sends what is shown
}

// What the screen says while comparing and after: the name bar names the
// patch sounding, the value column keeps the received values, and the
// live-change column holds the edits whenever the edited patch sounds.
TEST_F(EditKeysTest, TheScreenSaysWhichPatchIsSounding) {
    Bytes d = dump_message(4, 30, 0x39, 0x60);
    std::vector<std::string> problems;
    auto check = [&](const char* when, const char* tag, bool cells) {
        std::string w = when;
        if (tag && !test::text_at(0, 308, 0, tag, 14)) problems.push_back(w + ": no " + tag);
        if (!tag && test::count_color(0, 304, 0, 396, 9, 14) != 0)
            problems.push_back(w + ": a tag");
        if (!test::text_at(0, 110, 60, "35", 11)) problems.push_back(w + ": value column");
        bool cell = test::text_at(0, 150, 60, "37", 0, 10);
        bool sw2 = test::text_at(0, 150, 230, "- ", 0, 10);
        if (cell != cells || sw2 != cells) problems.push_back(w + ": live-change column");
    };
    auto check_after = [&](int step, const char* when, const char* tag, bool cells) {
        headless_host().at(FIRST_STEP_US + step * STEP_US + STEP_US / 2,
                           [=] { check(when, tag, cells); });
    };
    check_after(0, "a row chosen", nullptr, false);
    check_after(2, "edited", "EDITED", true);
    check_after(3, "comparing", "ORIGINAL", false);
    check_after(4, "back to the edited patch", "EDITED", true);
    std::vector<std::uint8_t> env_minus(17, SCAN_DOWN); // from the cutoff to the envelope polarity
    env_minus.push_back(SCAN_RIGHT);
    run(d, {keys(to_row(5)), keys({SCAN_RIGHT, SCAN_RIGHT}), keys(env_minus), keys({SCAN_F11}),
            keys({SCAN_F11})});
    for (const std::string& p : problems)
        ADD_FAILURE() << p;
}

// F10 saves the record shown: the edited one, or while comparing the one as
// received; the words beside the name stay when the name is entered.
TEST_F(EditKeysTest, F10SavesWhatIsShownAndTheNameBarStillSaysWhichPatchSounds) {
    test::TempDir dir("tw-edit");
    std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    Bytes d = dump_message(4, 30, 0x39, 0x60);
    Bytes edited = d;
    edited[4] = 0; // a saved file holds no patch number
    edited[10] = 36;
    Bytes received = d;
    received[4] = 0;
    std::vector<std::string> problems;
    auto tag_after = [&](int step, const char* tag) {
        headless_host().at(FIRST_STEP_US + step * STEP_US + STEP_US / 2, [&problems, step, tag] {
            if (!test::text_at(0, 308, 0, tag, 14))
                problems.push_back("step " + std::to_string(step) + ": no " + tag);
        });
    };
    tag_after(3, "EDITED");
    tag_after(6, "ORIGINAL");
    run(d, {keys(to_row(5)), keys({SCAN_RIGHT}), keys({SCAN_F10}), typing("edited\r"),
            keys({SCAN_F11}), keys({SCAN_F10}), typing("orig\r")});
    EXPECT_EQ(test::read_file(dir / "EDITED.jno"), edited);
    EXPECT_EQ(test::read_file(dir / "ORIG.jno"), received);
    for (const std::string& p : problems)
        ADD_FAILURE() << p;
    std::filesystem::current_path(home);
}

// Undo and redo step through the edits since the patch came in, each sent as
// it is undone or redone; past either end nothing happens; a new edit drops
// what could have been redone.
TEST_F(EditKeysTest, UndoAndRedoToTheStartAndPastIt) {
    Bytes d = dump_message(4, 30, 0x39, 0x60);
    std::vector<After> after =
        run(d, {keys(to_row(5)), keys({SCAN_RIGHT, SCAN_RIGHT, SCAN_PAGE_UP}),
                keys({SCAN_F12, SCAN_F12, SCAN_F12, SCAN_F12}),
                keys({SCAN_SHIFT_F12, SCAN_SHIFT_F12, SCAN_SHIFT_F12, SCAN_SHIFT_F12}),
                keys({SCAN_F12, SCAN_F12, SCAN_LEFT}), keys({SCAN_SHIFT_F12}),
                keys({SCAN_DOWN, SCAN_DOWN, SCAN_DOWN, SCAN_DOWN, SCAN_DOWN, SCAN_DOWN, SCAN_DOWN,
                      SCAN_DOWN, SCAN_DOWN, SCAN_DOWN, SCAN_DOWN, SCAN_RIGHT}),
                keys({SCAN_F12, SCAN_F12, SCAN_F12, SCAN_F12})});
    auto changes = [](std::vector<std::pair<int, int>> pv) {
        std::vector<Bytes> out;
        for (auto [pp, v] : pv)
            out.push_back(change_message(std::uint8_t(pp), std::uint8_t(v)));
        return out;
    };
    EXPECT_EQ(after[1].sent, changes({{5, 36}, {5, 37}, {5, 45}}));
    EXPECT_EQ(after[2].sent, changes({{5, 37}, {5, 36}, {5, 35}})); // the fourth undoes nothing
    EXPECT_EQ(after[2].record[6], 35);
    EXPECT_EQ(after[3].sent, changes({{5, 36}, {5, 37}, {5, 45}}));
    EXPECT_EQ(after[3].record[6], 45);
    EXPECT_EQ(after[4].sent, changes({{5, 37}, {5, 36}, {5, 35}}));
    EXPECT_TRUE(after[5].sent.empty()); // the Left dropped the redo
    EXPECT_EQ(after[5].record[6], 35);
    // Row 16, the chorus: OFF to level 1, then undone back to OFF with the rest.
    EXPECT_EQ(after[6].sent, changes({{0x10, 0x59}}));
    // Undone: the chorus, the Left, the first Right; the two undone before the Left are gone.
    EXPECT_EQ(after[7].sent, changes({{0x10, 0x39}, {5, 36}, {5, 35}}));
    EXPECT_EQ(after[7].record[6], 35);
    EXPECT_EQ(after[7].record[REC_SW1], 0x39);
}

// A dump from the synthesizer in the middle of editing is the new start:
// nothing is left to undo, and comparing sends that dump.
TEST_F(EditKeysTest, AReceivedDumpStartsTheEditsOver) {
    Bytes first = dump_message(4, 30, 0x39, 0x60), second = dump_message(9, 60, 0x12, 0x01);
    std::vector<After> after =
        run(first,
            {keys(to_row(5)), keys({SCAN_RIGHT, SCAN_RIGHT}), keys({SCAN_F11}), from_synth(second),
             keys({SCAN_F12, SCAN_SHIFT_F12}), keys({SCAN_F11}), keys({SCAN_F11, SCAN_RIGHT})});
    EXPECT_TRUE(after[3].sent.empty()); // not sent back: no editing key set the send pending
    EXPECT_EQ(after[3].record[6], 65);
    EXPECT_TRUE(after[4].sent.empty());
    EXPECT_EQ(after[5].sent, std::vector<Bytes>{patch_send_of(second)});
    EXPECT_EQ(after[6].sent, (std::vector<Bytes>{patch_send_of(second), change_message(5, 66)}));
}

// Each way a whole patch comes in, arriving while the received patch is being
// compared with two edits: it is the new start. Nothing is left to undo or
// redo, the next edit is sent alone (comparing has ended, the old edited
// patch is not sent back), F11 sends the new patch, and the words beside the
// name are gone.
struct NewPatchCase {
    const char* what;
    std::vector<Action> arrival; // the steps that bring the new patch in
    bool sent_on_arrival;        // the editor sends it itself (F8, F9)
};

TEST_F(EditKeysTest, EveryWholePatchStartsTheEditsOverAndEndsComparing) {
    Bytes first = dump_message(4, 30, 0x39, 0x60), second = dump_message(9, 60, 0x12, 0x01);
    const NewPatchCase cases[] = {
        {"a dump received", {from_synth(second)}, false},
        {"F8, a random patch", {keys({SCAN_F8})}, true},
        {"F9, a patch file loaded", {keys({SCAN_F9}), typing("other\r")}, true},
    };
    test::TempDir dir("tw-edit");
    test::write_file(dir / "OTHER.jno", test::patch_file(70, 0x52, 0x18));
    std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    for (const NewPatchCase& c : cases) {
        SCOPED_TRACE(c.what);
        again();
        std::vector<Action> steps = {keys(to_row(5)), keys({SCAN_RIGHT, SCAN_RIGHT}),
                                     keys({SCAN_F11})};
        steps.insert(steps.end(), c.arrival.begin(), c.arrival.end());
        const std::size_t in = steps.size() - 1; // the step the new patch is in after
        steps.push_back(keys({SCAN_F12, SCAN_SHIFT_F12}));
        steps.push_back(keys({SCAN_F11}));
        steps.push_back(keys({SCAN_F11}));
        steps.push_back(keys({SCAN_RIGHT}));
        bool tag_shown = true;
        headless_host().at(FIRST_STEP_US + std::int64_t(in + 1) * STEP_US + STEP_US / 2,
                           [&] { tag_shown = test::count_color(0, 304, 0, 396, 9, 14) != 0; });
        std::vector<After> after = run(first, steps);
        const std::array<std::uint8_t, 28> now = after[in].record;
        Bytes send = {0xF0, 0x41, 0x31, 0x00, 0x00};
        send.insert(send.end(), now.begin() + 1, now.begin() + 17);
        send.push_back(now[REC_SW1]);
        send.push_back(now[REC_SW2]);
        send.push_back(0xF7);
        if (c.sent_on_arrival)
            EXPECT_EQ(after[in].sent, std::vector<Bytes>{send});
        else
            EXPECT_TRUE(after[in].sent.empty());
        EXPECT_TRUE(after[in + 1].sent.empty()) << "nothing to undo or redo";
        EXPECT_EQ(after[in + 1].record, now);
        EXPECT_FALSE(tag_shown) << "EDITED or ORIGINAL still beside the name";
        EXPECT_EQ(after[in + 2].sent, std::vector<Bytes>{send}) << "F11 sounds the new patch";
        EXPECT_EQ(after[in + 3].sent, std::vector<Bytes>{send})
            << "with no edits, F11 again the same";
        if (now[6] < 127) {
            EXPECT_EQ(after[in + 4].sent,
                      std::vector<Bytes>{change_message(5, std::uint8_t(now[6] + 1))});
        } else {
            EXPECT_TRUE(after[in + 4].sent.empty());
        }
    }
    std::filesystem::current_path(home);
}

// None of the editing keys sets the send-pending flag: the next dump is not
// echoed. A key that has a meaning today still does.
TEST_F(EditKeysTest, EditingKeysLeaveTheSendPendingFlagAlone) {
    Bytes first = dump_message(4, 30, 0x39, 0x60), second = dump_message(9, 60, 0x12, 0x01);
    std::vector<After> after =
        run(first, {keys({SCAN_UP, SCAN_DOWN, SCAN_LEFT, SCAN_RIGHT, SCAN_PAGE_UP, SCAN_PAGE_DOWN,
                          SCAN_HOME, SCAN_END, SCAN_F11, SCAN_F11, SCAN_F12, SCAN_SHIFT_F12}),
                    from_synth(second), keys({SCAN_F6}), from_synth(first)});
    EXPECT_EQ(after[1].sent, std::vector<Bytes>{});
    EXPECT_EQ(after[2].sent, std::vector<Bytes>{patch_send_of(second)});
    EXPECT_EQ(after[3].sent, std::vector<Bytes>{patch_send_of(first)}); // F6 set it
}

// Keys typed ahead (or repeating faster than the loop) are each sent, in
// order, no closer together than a message takes on the MIDI wire.
TEST_F(EditKeysTest, ABurstOfKeyRepeatsIsSentWholeAtTheWireRate) {
    Bytes d = dump_message(4, 30, 0x39, 0x60);
    std::vector<After> after =
        run(d, {keys(to_row(5)), keys(std::vector<std::uint8_t>(20, SCAN_RIGHT))});
    ASSERT_EQ(after[1].sent.size(), 20u);
    for (int k = 0; k < 20; ++k)
        EXPECT_EQ(after[1].sent[k], change_message(5, std::uint8_t(36 + k)));
    ASSERT_EQ(line->sent_at.size(), 20u);
    for (std::size_t k = 1; k < line->sent_at.size(); ++k)
        EXPECT_GE(line->sent_at[k] - line->sent_at[k - 1], CHANGE_WIRE_US) << k;
    EXPECT_EQ(after[1].record[6], 55);
}

// An edit made with a key shows on the screen exactly as the same change
// received from the synthesizer: the cell, the envelope graph for an
// envelope slider, the four cells of a switch group.
struct SameAsReceivedCase {
    const char* what;
    int row;
    std::uint8_t scan;
    Bytes change; // what the synthesizer would send for it
};

const SameAsReceivedCase same_as_received_cases[] = {
    {"the cutoff one up", 5, SCAN_RIGHT, change_message(5, 36)},
    {"the attack to its highest", 11, SCAN_END, change_message(11, 127)},
    {"the pulse off", 18, SCAN_LEFT, change_message(0x10, 0x31)},
    {"the HP filter one up", 20, SCAN_RIGHT, change_message(0x11, 0x70)},
};

TEST_F(EditKeysTest, AnEditShowsAsTheSameChangeReceived) {
    for (const SameAsReceivedCase& c : same_as_received_cases) {
        SCOPED_TRACE(c.what);
        Bytes d = dump_message(4, 30, 0x39, 0x78);
        again();
        std::vector<After> typed = run(d, {keys(to_row(c.row)), keys({c.scan})});
        ASSERT_EQ(typed[1].sent, std::vector<Bytes>{c.change});
        again();
        std::vector<After> received = run(d, {keys(to_row(c.row)), from_synth(c.change)});
        EXPECT_EQ(typed[1].record, received[1].record);
        // Alike but for "EDITED" beside the name.
        std::vector<std::uint8_t> got = typed[1].page, want = received[1].page;
        for (int y = 0; y <= 9; ++y)
            for (int x = 304; x <= 396; ++x)
                got[std::size_t(y * Ega::width + x)] = want[std::size_t(y * Ega::width + x)] = 0;
        std::size_t differ = 0;
        for (std::size_t k = 0; k < got.size(); ++k)
            differ += got[k] != want[k];
        EXPECT_EQ(differ, 0u) << "pixels that differ";
    }
}

int marker_pixels(int l, int t, int r, int b) {
    return test::count_color(0, l, t, r, b, 14);
}

// The marker left of the labels: none before the first editing key, then at
// the chosen row only, wrapping round at the ends, back after a full
// redraw; drawing it leaves the colour and fill as they were.
TEST_F(EditKeysTest, TheMarkerFollowsTheChosenRow) {
    std::vector<std::string> problems;
    auto marker_at = [&](int step, int row) {
        headless_host().at(FIRST_STEP_US + step * STEP_US + STEP_US / 2, [&problems, step, row] {
            int y = 10 + 10 * row;
            int total = marker_pixels(0, 0, 9, 349);
            int there = row < 0 ? 0 : marker_pixels(0, y, 9, y + 9);
            if (total != there || (row >= 0 && there == 0))
                problems.push_back("step " + std::to_string(step) + ": the marker is not at row " +
                                   std::to_string(row) + "\n" +
                                   test::ascii_region(0, 0, 0, 9, 249));
        });
    };
    fillsettingstype fill_after{};
    int color_after = -1;
    headless_host().at(FIRST_STEP_US + STEP_US + STEP_US / 2, [&] {
        color_after = getcolor();
        getfillsettings(&fill_after);
    });
    marker_at(0, -1);
    marker_at(1, 0);
    marker_at(2, 3);
    marker_at(3, 23);
    marker_at(4, 23);
    marker_at(5, 0);
    Bytes d = dump_message(4, 30, 0x39, 0x78);
    run(d, {from_synth(change_message(3, 9)), keys({SCAN_DOWN, SCAN_UP}),
            keys({SCAN_DOWN, SCAN_DOWN, SCAN_DOWN}), keys({SCAN_UP, SCAN_UP, SCAN_UP, SCAN_UP}),
            from_synth(d), keys({SCAN_DOWN})});
    for (const std::string& p : problems)
        ADD_FAILURE() << p;
    EXPECT_EQ(color_after, 0); // black and light green, as the received change left them
    EXPECT_EQ(fill_after.color, 10);
}

// A record with bytes that are no MIDI data bytes (a patch file written by
// another program): what an editing key sends stays within 0..127.
TEST_F(EditKeysTest, WhatIsSentStaysWithin0To127) {
    Bytes d = dump_message(4, 30, 0x39, 0x78);
    headless_host().at(FIRST_STEP_US - STEP_US / 2, [] {
        data[6] = 200;
        data[26] = 0xB9; // bit 7 set besides chorus off, sawtooth, pulse and 16'
    });
    std::vector<std::uint8_t> to_pulse(13, SCAN_DOWN); // from the cutoff
    to_pulse.push_back(SCAN_LEFT);
    std::vector<After> after = run(d, {keys(to_row(5)), keys({SCAN_LEFT}), keys({SCAN_RIGHT}),
                                       keys(to_pulse), keys({SCAN_F12, SCAN_F12, SCAN_F12})});
    EXPECT_EQ(after[1].sent, std::vector<Bytes>{change_message(5, 127)});
    EXPECT_TRUE(after[2].sent.empty());
    EXPECT_EQ(after[3].sent, std::vector<Bytes>{change_message(0x10, 0x31)});
    EXPECT_EQ(after[4].sent,
              (std::vector<Bytes>{change_message(0x10, 0x39), change_message(5, 127)}));
}

// The 18 parameters of a record as the synthesizer gets them: the sixteen
// sliders, SW1, SW2 (parameter numbers 0x00 to 0x11).
using Params = std::array<int, 18>;
Params params(const After& a) {
    Params p{};
    for (int k = 0; k < 16; ++k)
        p[std::size_t(k)] = a.record[std::size_t(1 + k)];
    p[16] = a.record[26];
    p[17] = a.record[27];
    return p;
}

// The parameter changes that make `from` into `to`, lowest number first (or
// last first), as the test writes them.
std::vector<Bytes> changes(const Params& from, const Params& to, bool last_first = false) {
    std::vector<Bytes> out;
    for (int pp = 0; pp < 18; ++pp)
        if (from[std::size_t(pp)] != to[std::size_t(pp)])
            out.push_back(change_message(std::uint8_t(pp), std::uint8_t(to[std::size_t(pp)])));
    if (last_first) std::reverse(out.begin(), out.end());
    return out;
}

// Messages of one key no faster than the wire carries them: 7 bytes at 320 us.
void expect_wire_rate(const After& a) {
    for (std::size_t k = 1; k < a.sent_at.size(); ++k)
        EXPECT_GE(a.sent_at[k] - a.sent_at[k - 1], CHANGE_WIRE_US) << "message " << k;
}

// The switch settings SW1 and SW2 hold: chorus (off counting as one), saw,
// pulse, range, HP filter, VCA, ENV, PWM.
int settings_changed(const Params& a, const Params& b) {
    const std::pair<int, int> settings[] = {{16, 0x10}, {16, 0x08}, {16, 0x07}, {17, 0x18},
                                            {17, 0x04}, {17, 0x02}, {17, 0x01}};
    auto chorus = [](int sw1) { return (sw1 & 0x20) ? 0x20 : sw1 & 0x60; };
    int n = chorus(a[16]) != chorus(b[16]);
    for (auto [byte, bits] : settings)
        n += (a[std::size_t(byte)] & bits) != (b[std::size_t(byte)] & bits);
    return n;
}

struct VaryCase {
    const char* name;
    int ctrl_f8; // presses before the variations
    int reach;   // the most a slider moves
    int sliders; // the most sliders that move
    const char* tag;
};
const VaryCase vary_cases[] = {
    {"small (the default)", 0, 6, 3, nullptr},
    {"medium", 1, 14, 5, "VARY MEDIUM"},
    {"large", 2, 30, 8, "VARY LARGE"},
    {"small again", 3, 6, 3, "VARY SMALL"},
};

// Shift+F8 eight times, each a variation of the last within the amount Ctrl+F8
// chose, sending exactly the parameters it changed; F12 eight times undoes
// them one variation a key, the last first, back to the bytes received; one
// more does nothing, and Shift+F12 brings the first variation back whole.
TEST_F(EditKeysTest, VariationsStayWithinTheAmountAndUndoAsOneEdit) {
    for (const VaryCase& c : vary_cases) {
        SCOPED_TRACE(c.name);
        again();
        const Bytes d = dump_message(3, 0x30, 0x51, 0x18);
        std::vector<Action> steps = {
            keys(std::vector<std::uint8_t>(std::size_t(c.ctrl_f8), SCAN_CTRL_F8))};
        for (int k = 0; k < 8; ++k)
            steps.push_back(keys({SCAN_SHIFT_F8}));
        for (int k = 0; k < 9; ++k)
            steps.push_back(keys({SCAN_F12}));
        steps.push_back(keys({SCAN_SHIFT_F12}));
        bool tag_shown = c.tag == nullptr;
        if (c.tag)
            headless_host().at(FIRST_STEP_US + STEP_US / 2, [&tag_shown, &c] {
                tag_shown = bool(test::text_at(0, 308, 0, c.tag, 14));
            });
        const std::vector<After> after = run(d, steps);
        EXPECT_TRUE(tag_shown) << c.tag;
        EXPECT_TRUE(after[0].sent.empty());
        Params start = params(after[0]);
        EXPECT_EQ(start, (Params{0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A,
                                 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x51, 0x18}));
        for (int v = 1; v <= 8; ++v) {
            SCOPED_TRACE("variation " + std::to_string(v));
            const Params was = params(after[std::size_t(v - 1)]),
                         now = params(after[std::size_t(v)]);
            int moved = 0;
            for (int k = 0; k < 16; ++k) {
                const int by = std::abs(now[std::size_t(k)] - was[std::size_t(k)]);
                EXPECT_LE(by, c.reach) << "slider " << k;
                moved += by > 0;
            }
            EXPECT_GE(moved, 1);
            EXPECT_LE(moved, c.sliders);
            EXPECT_LE(settings_changed(was, now), 1);
            EXPECT_EQ(after[std::size_t(v)].sent, changes(was, now));
            expect_wire_rate(after[std::size_t(v)]);
        }
        for (int u = 1; u <= 8; ++u) {
            SCOPED_TRACE("undo " + std::to_string(u));
            const After& undone = after[std::size_t(8 + u)];
            EXPECT_EQ(params(undone), params(after[std::size_t(8 - u)]));
            EXPECT_EQ(undone.sent,
                      changes(params(after[std::size_t(9 - u)]), params(undone), true));
        }
        EXPECT_EQ(params(after[16]), start) << "back to the bytes received";
        EXPECT_TRUE(after[17].sent.empty()) << "nothing left to undo";
        EXPECT_EQ(params(after[18]), params(after[1]));
        EXPECT_EQ(after[18].sent, changes(start, params(after[1])));
    }
}

// A second patch taken on the library screen (Shift+F9 there); Shift+F10
// sixteen times walks to it: every step between the two, each sending only
// what changed at the wire's rate, the last the second patch exactly; once
// there nothing more. F12 takes one step back, and Shift+F9 walks on back
// from there to the patch received, exactly.
TEST_F(EditKeysTest, AMorphWalksToTheSecondPatchAndBackExactly) {
    library = std::make_unique<test::FakeLibrary>();
    again();
    const LibraryId id = library->put("Strings");
    // Six sliders far off, both switch bytes other: chorus off, pulse, 8';
    // HP 3, gate, PWM manual.
    const std::uint8_t b[18] = {0x70, 0x00, 0x70, 0x00, 0x10, 0x7F, 0x36, 0x37, 0x38,
                                0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x2A, 0x05};
    std::memcpy(library->patches[std::size_t(id - 1)].body, b, 18);
    const Bytes d = dump_message(3, 0x30, 0x51, 0x18);
    std::vector<Action> steps = {keys({SCAN_SHIFT_F2}), keys({SCAN_SHIFT_F9}), typing("\x1b")};
    for (int k = 0; k < 17; ++k)
        steps.push_back(keys({SCAN_SHIFT_F10}));
    steps.push_back(keys({SCAN_F12}));
    for (int k = 0; k < 16; ++k)
        steps.push_back(keys({SCAN_SHIFT_F9}));
    bool target_said = false, step_said = false;
    headless_host().at(FIRST_STEP_US + STEP_US + STEP_US / 2, [&target_said] {
        target_said = bool(test::text_at(1, 10, 340, "Morph Target = Strings", 3));
    });
    headless_host().at(FIRST_STEP_US + 18 * STEP_US + STEP_US / 2, [&step_said] {
        step_said = bool(test::text_at(0, 308, 0, "MORPH 16/16", 14));
    });
    const std::vector<After> after = run(d, steps);
    EXPECT_TRUE(target_said);
    EXPECT_TRUE(step_said);
    const Params a = params(after[2]);
    Params target{};
    for (int k = 0; k < 18; ++k)
        target[std::size_t(k)] = b[k];
    for (int s = 0; s < 3; ++s)
        EXPECT_TRUE(after[std::size_t(s)].sent.empty()) << s;
    for (int k = 1; k <= 16; ++k) {
        SCOPED_TRACE("step " + std::to_string(k));
        const After& at = after[std::size_t(2 + k)];
        const Params was = params(after[std::size_t(1 + k)]), now = params(at);
        for (int p = 0; p < 16; ++p) {
            const int lo = std::min(a[std::size_t(p)], target[std::size_t(p)]);
            const int hi = std::max(a[std::size_t(p)], target[std::size_t(p)]);
            EXPECT_GE(now[std::size_t(p)], lo) << p;
            EXPECT_LE(now[std::size_t(p)], hi) << p;
            EXPECT_GE((now[std::size_t(p)] - was[std::size_t(p)]) *
                          (target[std::size_t(p)] - a[std::size_t(p)]),
                      0)
                << "slider " << p << " goes one way";
        }
        EXPECT_EQ(now[16], k < 8 ? 0x51 : 0x2A);
        EXPECT_EQ(now[17], k < 8 ? 0x18 : 0x05);
        EXPECT_FALSE(at.sent.empty());
        EXPECT_EQ(at.sent, changes(was, now));
        expect_wire_rate(at);
    }
    EXPECT_EQ(params(after[18]), target) << "the last step is the second patch";
    EXPECT_TRUE(after[19].sent.empty()) << "past the second patch nothing";
    EXPECT_EQ(params(after[20]), params(after[17])) << "F12 takes a step back";
    for (int k = 1; k <= 15; ++k) {
        SCOPED_TRACE("back " + std::to_string(k));
        EXPECT_EQ(params(after[std::size_t(20 + k)]), params(after[std::size_t(17 - k)]));
        EXPECT_EQ(after[std::size_t(20 + k)].sent,
                  changes(params(after[std::size_t(19 + k)]), params(after[std::size_t(20 + k)])));
    }
    EXPECT_EQ(params(after[35]), a) << "the first step is the patch received";
    EXPECT_TRUE(after[36].sent.empty());
}

// F10 keeps a patch made on the screen in the library with what it was made
// from: a variation of the patch received, a morph's step from that
// variation toward the patch received; while comparing, the patch as received,
// made from nothing.
TEST_F(EditKeysTest, F10KeepsWhereAMadePatchCameFrom) {
    test::TempDir dir("tw-breed");
    std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    library = std::make_unique<test::FakeLibrary>();
    again();
    const Bytes d = dump_message(3, 0x30, 0x51, 0x18);
    const std::vector<After> after =
        run(d, {keys({SCAN_SHIFT_F8}), keys({SCAN_F10}), typing("varied\r"), keys({SCAN_SHIFT_F10}),
                keys({SCAN_F10}), typing("morphed\r"), keys({SCAN_F11}), keys({SCAN_F10}),
                typing("orig\r")});
    std::filesystem::current_path(home);
    ASSERT_EQ(library->added.size(), 3u);
    const test::Body received = {0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38,
                                 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x51, 0x18};
    auto body_of = [](const std::uint8_t* b) {
        test::Body out{};
        std::copy(b, b + 18, out.begin());
        return out;
    };
    const auto& varied = library->added[0];
    EXPECT_EQ(varied.name, "VARIED");
    EXPECT_EQ(varied.how.how, LibraryMaking::variation);
    EXPECT_EQ(body_of(varied.how.first), received);
    EXPECT_NE(varied.body, received);
    const auto& morphed = library->added[1];
    EXPECT_EQ(morphed.how.how, LibraryMaking::morph);
    EXPECT_EQ(body_of(morphed.how.first), varied.body);
    EXPECT_EQ(body_of(morphed.how.second), received);
    EXPECT_EQ(morphed.how.step, 1);
    EXPECT_EQ(morphed.how.steps, 16);
    EXPECT_TRUE(morphed.how.first_made) << "begun from a variation";
    EXPECT_EQ(body_of(morphed.how.origin), received);
    const auto& orig = library->added[2];
    EXPECT_EQ(orig.how.how, LibraryMaking::none);
    EXPECT_EQ(orig.body, received);
}

} // namespace
} // namespace tw::test
