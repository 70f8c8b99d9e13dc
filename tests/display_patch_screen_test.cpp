// The full redraw of the patch screen: every region of page 0 by its pixels.
#include "tests/support/display_fixture.h"
#include "tests/support/pc_reset.h"

#include <string>
#include <utility>
#include <vector>

namespace tw::test {
namespace {

// Checks the picture that first_screen and getpatch put on page 0 from the record in data. Tests
// set fields, patchname or fr, trigger a redraw and compare regions with expected texts and
// colours; row_shows judges a parameter row up to the live-change column, and
// live_change_column_empty the framed column itself. The last tests follow what a redraw keeps and
// what it resets, among them the name, the MIDI channel, the receive flag and the cells drawn by
// changepatch.
constexpr int light_cyan = 11, light_red = 12, light_green = 10, white = 15;

// Parameter row y shows `label` at x 10 and `value` (if any) at x 110 in light
// cyan, and nothing else left of the live-change column, which covers x 139
// onwards (and so the 17th character of the longest label).
::testing::AssertionResult row_shows(int y, const char* label, const char* value) {
    // Characters are 8 pixels wide, so 16 of them from x 10 end at x 137. A 17th, as in the PWM
    // row with MAN and two spaces, would start at x 138 and run into the column.
    std::string visible(label);
    if (visible.size() > 16) visible.resize(16);
    if (auto res = text_at(0, 10, y, visible.c_str(), light_cyan); !res) return res;
    if (value)
        if (auto res = text_at(0, 110, y, value, light_cyan); !res) return res;
    const int ink = glyph_pixels(visible.c_str()) + (value ? glyph_pixels(value) : 0);
    // The strip is 139 pixels wide and 10 high. Light cyan must equal the expected ink and black
    // must fill the rest, so a stray pixel fails the row as surely as a foreign colour.
    const int cyan = count_color(0, 0, y, 138, y + 9, light_cyan);
    const int black = count_color(0, 0, y, 138, y + 9, 0);
    if (cyan == ink && cyan + black == 139 * 10) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "row " << y << " has " << cyan << " light cyan pixels (expected " << ink << ") and "
           << 139 * 10 - cyan - black << " of other colours:\n"
           << ascii_region(0, 0, y, 138, y + 9);
}

// Numbers are a separate text at x 110 and go in value; words such as OFF or GATE belong to the
// label.
struct Row {
    int y;
    const char* label;
    const char* value; // nullptr: the row has no value
};

// The rows of the all-zero record at start-up.
const Row first_screen_rows[] = {
    {10, "LFO Rate  = ", "0"},         {20, "LFO Delay = ", "0"},
    {30, "DCO LFO   = ", "0"},         {40, "LFO PWM   = ", "0"},
    {50, "Noise lev.= ", "0"},         {60, "VCF Cutoff= ", "0"},
    {70, "Resonance = ", "0"},         {80, "VCF Env   = ", "0"},
    {90, "VCF LFO   = ", "0"},         {100, "VCF KYBD  = ", "0"},
    {110, "VCF Level = ", "0"},        {120, "Attack    = ", "0"},
    {130, "Decay     = ", "0"},        {140, "Sustain   = ", "0"},
    {150, "Release   = ", "0"},        {160, "Sub Level = ", "0"},
    {170, "Chorus    = ", "0"},        {180, "Sawtooth  = OFF", nullptr},
    {190, "Pulse     = OFF", nullptr}, {200, "Range     = ", "0"},
    {210, "HP Filter = ", "0"},        {220, "VCA       = ENV ", nullptr},
    {230, "ENV       =   +", nullptr}, {240, "PWM       = LFO ", nullptr},
};

// In screen order: entry k is expected at y 20 + 20 * k, from 20 to 200. The loop that checks them
// has a fixed bound of ten, which must change along with this list.
const char* const menu_lines[] = {
    "F1 - EXIT PROGRAM",           "F2 - LIST FILES IN DIRECTORY", "F3 - MIDI CHANNEL -",
    "F4 - MIDI CHANNEL +",         "F5 - TOGGLE RECEIVE MODE",     "F6 - SEND DATA TO JUNO",
    "F7 - PRINT PATCH PARAMETERS", "F8 - GENERATE RANDOM PATCH",   "F9 - LOAD NEW FILE",
    "F10 - SAVE INSTRUMENT",
};

::testing::AssertionResult live_change_column_empty() {
    // The inside is checked first, then the four edges as boxes one pixel thick. The black text of
    // a cell drawn by changepatch lies inside, so it makes this fail.
    if (auto res = region_is(0, 140, 9, 190, 250, light_green); !res) return res;
    const int edges[4][4] = {
        {139, 8, 191, 8}, {139, 251, 191, 251}, {139, 8, 139, 251}, {191, 8, 191, 251}};
    for (const auto& e : edges)
        if (auto res = region_is(0, e[0], e[1], e[2], e[3], light_red); !res) return res;
    return ::testing::AssertionSuccess();
}

using PatchScreenTest = ScreenTest;

TEST_F(PatchScreenTest, FirstScreenAtStartUp) {
    first_screen();

    EXPECT_TRUE(text_at(0, 10, 0, "Patch Name = ", light_red));
    EXPECT_TRUE(text_at(0, 220, 0, "NO NAME", white));
    EXPECT_STREQ(patchname, "NO NAME");
    EXPECT_TRUE(text_at(0, 400, 0, "MIDI Send Channel = ", light_red));
    EXPECT_TRUE(text_at(0, 560, 0, "1", white));
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(menu_lines[k]);
        EXPECT_TRUE(text_at(0, 300, 20 + 20 * k, menu_lines[k], light_red));
    }
    EXPECT_TRUE(text_at(0, 250, 220, "HIT JUNO PATCH BUTTON TO BEGIN TRANSMISSION", light_green));
    for (const Row& row : first_screen_rows) {
        SCOPED_TRACE(row.label);
        EXPECT_TRUE(row_shows(row.y, row.label, row.value));
    }
    EXPECT_TRUE(live_change_column_empty());
    // No envelope yet, and nothing else below the column.
    EXPECT_TRUE(region_is(0, 0, 252, 639, 349, 0));
    EXPECT_EQ(rm, 1);

    // What later drawing relies on.
    EXPECT_EQ(test::pc().ega.color, light_red);
    EXPECT_EQ(test::pc().ega.fill_color, light_green);
    EXPECT_EQ(c, 10);
    // A full redraw leaves r at the y of the last parameter row, while changepatch sets it to 0.
    EXPECT_EQ(r, 240); // overflow notices go on from here
    EXPECT_EQ(fr, 0);
    EXPECT_EQ(test::pc().ega.visual, 0);
    EXPECT_EQ(test::pc().ega.active, 0);
}

// Comparing with a picture also notices pixels between the regions that the test above checks one
// by one. An intended change of layout needs a new reference picture too.
TEST_F(PatchScreenTest, FirstScreenMatchesItsReferencePicture) {
    first_screen();
    EXPECT_TRUE(page_matches_png(0, TW_SOURCE_DIR "/tests/reference/first_screen.png"));
}

// Each switch row compares its decoded field with one exact value; every other
// value selects the second text. Trailing spaces must leave the background.
TEST_F(PatchScreenTest, SwitchRowTextsFollowTheirExactValues) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> set; // data index, value
        Row row;
    };
    // 0x18 contains both the sawtooth's 0x10 and the pulse's 8, yet both rows must say OFF for it.
    // Field 18 works the other way round: only 0 lets the chorus level show.
    const Case cases[] = {
        {"chorus on shows its level", {{17, 2}}, {170, "Chorus    = ", "2"}},
        {"chorus on at level 1", {{17, 1}}, {170, "Chorus    = ", "1"}},
        {"chorus off hides the level", {{17, 2}, {18, 0x20}}, {170, "Chorus    = OFF", nullptr}},
        {"any nonzero chorus-off field is off",
         {{17, 1}, {18, 1}},
         {170, "Chorus    = OFF", nullptr}},
        {"sawtooth on", {{19, 0x10}}, {180, "Sawtooth  = ON", nullptr}},
        {"sawtooth 1 is not on", {{19, 1}}, {180, "Sawtooth  = OFF", nullptr}},
        {"sawtooth 0x18 is not on", {{19, 0x18}}, {180, "Sawtooth  = OFF", nullptr}},
        {"pulse on", {{20, 8}}, {190, "Pulse     = ON", nullptr}},
        {"pulse 0x10 is not on", {{20, 0x10}}, {190, "Pulse     = OFF", nullptr}},
        {"pulse 1 is not on", {{20, 1}}, {190, "Pulse     = OFF", nullptr}},
        {"pulse 0x18 is not on", {{20, 0x18}}, {190, "Pulse     = OFF", nullptr}},
        {"VCA gate", {{23, 4}}, {220, "VCA       = GATE", nullptr}},
        {"VCA 1 is env", {{23, 1}}, {220, "VCA       = ENV ", nullptr}},
        {"VCA 6 is env", {{23, 6}}, {220, "VCA       = ENV ", nullptr}},
        {"envelope negative", {{24, 2}}, {230, "ENV       =   - ", nullptr}},
        {"envelope 1 is positive", {{24, 1}}, {230, "ENV       =   +", nullptr}},
        {"envelope 3 is positive", {{24, 3}}, {230, "ENV       =   +", nullptr}},
        {"PWM manual", {{25, 1}}, {240, "PWM       = MAN  ", nullptr}},
        {"PWM 2 is LFO", {{25, 2}}, {240, "PWM       = LFO ", nullptr}},
        {"PWM 3 is LFO", {{25, 3}}, {240, "PWM       = LFO ", nullptr}},
        {"range as decoded", {{21, 5}}, {200, "Range     = ", "5"}},
        {"HP filter as decoded", {{22, 3}}, {210, "HP Filter = ", "3"}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        state_reset();
        for (auto [index, value] : t.set)
            data[index] = static_cast<std::uint8_t>(value);
        // No first_screen comes before this, so the row must come from this one redraw.
        getpatch();
        EXPECT_TRUE(row_shows(t.row.y, t.row.label, t.row.value));
    }
}

TEST_F(PatchScreenTest, ValueColumnShowsTheLowestAndHighestByte) {
    // The rows that print a number; 180, 190 and 220 to 240 show words. This list and value_fields
    // have 19 entries each, the bound of the loop below.
    const int value_rows[] = {10,  20,  30,  40,  50,  60,  70,  80,  90, 100,
                              110, 120, 130, 140, 150, 160, 170, 200, 210};
    // Field 18 must stay out: a nonzero value there would turn row 170 into OFF.
    const int value_fields[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 21, 22};
    const struct {
        int value;
        const char* text;
    } cases[] = {{0, "0"}, {255, "255"}, {100, "100"}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.text);
        state_reset();
        for (int field : value_fields)
            data[field] = static_cast<std::uint8_t>(t.value);
        getpatch();
        for (int k = 0; k < 19; ++k) {
            SCOPED_TRACE(value_rows[k]);
            EXPECT_TRUE(text_at(0, 110, value_rows[k], t.text, light_cyan));
            // Three digits end at x 133, left of the live-change column.
            EXPECT_TRUE(region_is(0, 110 + 8 * int(std::strlen(t.text)), value_rows[k], 138,
                                  value_rows[k] + 9, 0));
        }
    }
}

TEST_F(PatchScreenTest, PatchNumberAndRawSwitchBytesAppearNowhere) {
    first_screen();
    // Fields 0, 26 and 27 are the only ones written between this snapshot and the next redraw, so
    // if one of them were drawn, the page would differ.
    const auto zero = snapshot(0);
    data[0] = 0x7F;
    data[26] = 0xFF;
    data[27] = 0x1F;
    getpatch();
    EXPECT_TRUE(unchanged(zero, 0));
}

TEST_F(PatchScreenTest, NameFieldKeepsALoadedNameOnce) {
    const struct {
        const char* name;
        // Decides what the redraw does with patchname: 0 replaces it with NO NAME, 1 keeps it.
        int fr;
        const char* before;
        const char* shown;
        // What patchname holds afterwards, which can differ from the screen: a kept empty name is
        // shown as NO NAME but stays empty.
        const char* after;
    } cases[] = {
        {"a new dump replaces the name", 0, "PIANO", "NO NAME", "NO NAME"},
        {"a loaded name is kept", 1, "PIANO", "PIANO", "PIANO"},
        {"eight characters fit", 1, "ABCDEFGH", "ABCDEFGH", "ABCDEFGH"},
        {"an empty kept name shows NO NAME", 1, "", "NO NAME", ""},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        state_reset();
        std::strcpy(patchname, t.before);
        fr = t.fr;
        getpatch();
        EXPECT_TRUE(text_at(0, 220, 0, t.shown, white));
        // The field must be black from the end of the name to x 300; eight characters end at x
        // 283.
        EXPECT_TRUE(region_is(0, 220 + 8 * int(std::strlen(t.shown)), 0, 300, 10, 0));
        EXPECT_STREQ(patchname, t.after);
        EXPECT_EQ(fr, 0);
        // The keep-name flag lasts one redraw.
        getpatch();
        EXPECT_TRUE(text_at(0, 220, 0, "NO NAME", white));
        EXPECT_STREQ(patchname, "NO NAME");
    }
}

TEST_F(PatchScreenTest, RedrawEmptiesTheLiveChangeColumnAndShowsStoredValues) {
    first_screen();
    // changepatch puts 87 into the live-change column only; the value column keeps its 0 until
    // getpatch.
    data[6] = 87;
    changepatch(6);
    mdata[5] = 0x7F; // a new SW1 as a parameter change carries it
    // Must come before changepatch(17), because it decodes the byte in mdata into the fields of
    // data that the cells and the later redraw show.
    parse1(5);
    changepatch(17);
    // Without something in the column here, finding it empty after getpatch would prove nothing.
    ASSERT_FALSE(live_change_column_empty());
    getpatch();
    EXPECT_TRUE(live_change_column_empty());
    EXPECT_TRUE(row_shows(60, "VCF Cutoff= ", "87"));
    EXPECT_TRUE(row_shows(170, "Chorus    = OFF", nullptr));
}

TEST_F(PatchScreenTest, IndicatorsShowTheirStateAndReceiveModeComesBackOn) {
    first_screen();
    // Two steps up from channel 1 give 3, which the redraw must still show.
    chchannel(1);
    chchannel(1);
    mode(0); // receive mode off
    // rm has to be 0 at this point, or the 1 after getpatch would not show that the redraw turned
    // it back on.
    ASSERT_EQ(rm, 0);
    getpatch();
    EXPECT_TRUE(text_at(0, 560, 0, "3", white));
    EXPECT_EQ(rm, 1);
    EXPECT_TRUE(text_at(0, 250, 220, "HIT JUNO PATCH BUTTON TO BEGIN TRANSMISSION", light_green));
}

} // namespace
} // namespace tw::test
