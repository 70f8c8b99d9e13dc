// The notes a patch is auditioned and rendered with: names to MIDI note
// numbers (C4 = 60), the hold, and the line told for what is no phrase.
#include "voice/notes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw::voice {
namespace {

const struct {
    const char* text;
    std::vector<int> notes;
    int hold_ms;
} phrases[] = {
    {"C3 E3 G3", {48, 52, 55}, 1000},
    {"C2 C3 G3 E4/1500", {36, 48, 55, 64}, 1500},
    {"A4", {69}, 1000},
    {"  c4\tf#4  bb3 /250", {60, 66, 58}, 250},
    {"C-1 G9/60000", {0, 127}, 60000},
    {"Cb4 B#3", {59, 60}, 1000},
};

const struct {
    const char* text;
    const char* error; // a part of the line told
} refused_phrases[] = {
    {"C4 B#3", "twice"},         // B#3 is C4: the same key twice
    {"G#9", "bad note 'G#9'"},   // above note 127
    {"Cb-1", "bad note 'Cb-1'"}, // below note 0
    {"H3", "bad note 'H3'"},
    {"C", "bad note 'C'"},
    {"C33", "bad note 'C33'"},
    {"C-2", "bad note 'C-2'"},
    {"60", "bad note '60'"},
    {"", "no note"},
    {"/500", "no note"},
    {"C3/0", "bad hold '0'"},
    {"C3/60001", "bad hold '60001'"},
    {"C3/1s", "bad hold '1s'"},
    {"C3/", "bad hold ''"},
    {"C3 E3/100/200", "bad hold '100/200'"},
    {"C0 D0 E0 F0 G0 A0 B0 C1 D1 E1 F1 G1 A1 B1 C2 D2 E2", "too many notes"},
};

// What the phrase held before it was parsed into: a refused one leaves it so.
Phrase held_before() {
    Phrase p;
    p.notes = {1, 2};
    p.hold_ms = 7;
    return p;
}

TEST(Phrase, NamesHoldsAndRefusals) {
    for (const auto& c : phrases) {
        SCOPED_TRACE(c.text);
        Phrase p = held_before();
        std::string error;
        ASSERT_TRUE(parse_phrase(c.text, p, error)) << error;
        EXPECT_EQ(p.notes, c.notes);
        EXPECT_EQ(p.hold_ms, c.hold_ms);
    }
    for (const auto& c : refused_phrases) {
        SCOPED_TRACE(c.text);
        Phrase p = held_before();
        std::string error;
        ASSERT_FALSE(parse_phrase(c.text, p, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(p.notes, (std::vector<int>{1, 2})) << "a refused phrase changes nothing";
        EXPECT_EQ(p.hold_ms, 7);
    }
}

TEST(Phrase, TheDefaultIsWhatAnEmptyPhraseHolds) {
    Phrase parsed, built;
    std::string error;
    ASSERT_TRUE(parse_phrase(DEFAULT_PHRASE, parsed, error)) << error;
    EXPECT_EQ(parsed.notes, built.notes);
    EXPECT_EQ(parsed.hold_ms, built.hold_ms);
    for (int n = 0; n < 128; ++n) {
        Phrase back;
        ASSERT_TRUE(parse_phrase(note_name(n), back, error)) << n;
        EXPECT_EQ(back.notes, std::vector<int>{n});
    }
}

} // namespace
} // namespace tw::voice
