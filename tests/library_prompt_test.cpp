// The save prompt (newname) and the load prompt (the start of getinst): the
// keys each accepts, what is stored, the beeps, the field on screen, and how
// each ends.
#include "tests/support/library_fixture.h"
#include "tests/support/pc_reset.h"

#include <cctype>
#include <cstring>

namespace tw::test {
namespace {

// The colour of the marks the test draws itself, so grey that is still there means the prompt did
// not erase that area.
constexpr int GREY = 7;
constexpr Key ENTER{13}, ESC{27}, BACKSPACE{8};

enum class Which { save, load };

// For a case that ends with Enter, the field without its last character is the name expected in
// patchname; a load case also gets a file of that name.
struct PromptCase {
    const char* what;
    Which prompt;
    std::vector<Key> ahead; // typed before the prompt opens
    std::vector<Key> keys;
    const char* field; // the input field once the keys are taken
    int beeps;         // beeps once the keys are taken
    bool enter;        // ends with Enter (the field's name is taken), else ESC
};

std::vector<Key> typed(const char* text) {
    std::vector<Key> ks;
    // The cast keeps codes above 127 positive where char is signed.
    for (; *text; ++text)
        ks.push_back({static_cast<std::uint8_t>(*text)});
    return ks;
}

// Lets a row of the table mix text with keys that have no character, as in typed("ab") + BACKSPACE
// + typed("c").
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What one prompt makes of a case's keys.
struct Outcome {
    const char* what; // nullptr: the case is not tried at this prompt
    const char* field;
    int beeps;
    bool enter;
};

// Keys typed at both prompts, or at one, and what each prompt makes of them.
struct KeysCase {
    std::vector<Key> ahead;
    std::vector<Key> keys;
    Outcome save, load;
};

constexpr Outcome NOT_AT_THIS_PROMPT{nullptr, "", 0, false};

const KeysCase keys_cases[] = {
    {{},
     typed("piano1"),
     {"save: small letters and digits stored as capitals", "PIANO1_", 0, true},
     {"load: small letters and digits stored as capitals", "PIANO1_", 0, true}},
    {{},
     typed("@Z09az"),
     {"save: at sign, capitals and the ends of the ranges", "@Z09AZ_", 0, true},
     NOT_AT_THIS_PROMPT},
    {{},
     typed(" -._!*[`{?") + std::vector<Key>{{127}, {200}, {255}},
     {"save: space, punctuation, DEL and codes above 127 beep once each and are not stored", "_",
      13, false},
     NOT_AT_THIS_PROMPT},
    {{},
     typed("!-._*/:z"),
     NOT_AT_THIS_PROMPT,
     {"load: punctuation from ! to z stored as typed", "!-._*/:Z_", 0, false}},
    {{},
     typed("\\?[`@~"),
     NOT_AT_THIS_PROMPT,
     {"load: backslash, question mark, brackets and at sign stored; tilde refused", "\\?[`@_", 0,
      false}},
    {{},
     typed(" {|~") + std::vector<Key>{{127}, {200}, {255}},
     NOT_AT_THIS_PROMPT,
     {"load: space, {, DEL and codes above 127 are refused silently", "_", 0, false}},
    {{},
     typed("abcdefghij"),
     {"save: the ninth character beeps and is not stored", "ABCDEFGH_", 2, true},
     {"load: the ninth character beeps and is not stored", "ABCDEFGH_", 2, true}},
    {{},
     {BACKSPACE},
     {"save: Backspace on an empty field beeps", "_", 1, false},
     {"load: Backspace on an empty field is silent", "_", 0, false}},
    {{},
     typed("ab") + std::vector<Key>{BACKSPACE} + typed("c"),
     {"save: Backspace removes the last character and beeps", "AC_", 1, true},
     {"load: Backspace removes the last character silently", "AC_", 0, true}},
    {{},
     typed("abcdefgh") + std::vector<Key>{BACKSPACE},
     {"save: Backspace after eight characters", "ABCDEFG_", 1, true},
     NOT_AT_THIS_PROMPT},
    {{},
     {ENTER, ENTER},
     {"save: Enter on an empty field beeps and is not the end", "_", 2, false},
     {"load: Enter on an empty field is silent and not the end", "_", 0, false}},
    {{},
     {ext(SCAN_UP)},
     {"save: an arrow key beeps once", "_", 1, false},
     {"load: an arrow key does nothing", "_", 0, false}},
    {{},
     {ext('a'), ext('1'), ext(8)},
     {"save: the scan code of an extended key is never typed", "_", 3, false},
     {"load: the scan code of an extended key is never typed", "_", 0, false}},
    {{},
     typed("ab") + std::vector<Key>{ext(SCAN_F2), {'q'}} + typed("c"),
     {"save: F2 shows the listing and beeps; the text stays", "ABC_", 1, true},
     {"load: F2 shows the listing silently; the text stays", "ABC_", 0, true}},
    {{},
     typed("ab") + std::vector<Key>{ext(SCAN_F2), {'q'}},
     {"save: ESC after F2 cancels", "AB_", 1, false},
     {"load: ESC after F2 cancels", "AB_", 0, false}},
    {typed("xyz"),
     typed("a"),
     {"save: keys typed ahead are discarded", "A_", 0, true},
     {"load: keys typed ahead are discarded", "A_", 0, true}},
};

// Every case tried at the save prompt, in order, then every one at the load prompt.
std::vector<PromptCase> prompt_cases() {
    std::vector<PromptCase> all;
    for (Which prompt : {Which::save, Which::load})
        for (const KeysCase& k : keys_cases) {
            const Outcome& o = prompt == Which::save ? k.save : k.load;
            if (o.what) all.push_back({o.what, prompt, k.ahead, k.keys, o.field, o.beeps, o.enter});
        }
    return all;
}

class PromptTest : public LibraryTest, public ::testing::WithParamInterface<PromptCase> {};

// The input field shows exactly `text` in cyan on black.
::testing::AssertionResult field_shows(const char* text) {
    // After the text itself, three strips around it must be black: from its right end to 525, the
    // five columns to its left, and the rows above it. "PIANO1_" has seven characters of 8 pixels,
    // so its right strip starts at 386. A leftover character or cursor mark from a longer text
    // would show there.
    if (auto res = text_at(0, 330, 240, text, color::cyan); !res) return res;
    const int right = 330 + 8 * int(std::strlen(text));
    if (auto res = region_is(0, right, 235, 525, 248, 0); !res) return res;
    if (auto res = region_is(0, 325, 235, 329, 248, 0); !res) return res;
    return region_is(0, 325, 235, 525, 239, 0);
}

TEST_P(PromptTest, KeysBeepsFieldAndEnd) {
    const PromptCase& c = GetParam();
    SCOPED_TRACE(c.what);
    const bool save = c.prompt == Which::save;
    std::string name(c.field);
    name.pop_back(); // the cursor mark
    if (!save && c.enter) write_file(name + ".jno", patch_file(1, 0, 0));

    std::strcpy(patchname, "OLDNAME");
    // Marks where only one prompt erases: left of the visible prompt text, and
    // the name field beyond the patch screen's own bar.
    setfillstyle(1, GREY);
    bar(200, 235, 229, 248);
    bar(301, 0, 400, 10);
    setfillstyle(1, 0);

    for (Key k : c.ahead)
        test::pc().keyboard.push(k.code);
    bool checked = false;
    Script()
        .keys(c.keys)
        .then([&] {
            checked = true;
            EXPECT_EQ(test::pc().ega.visual, 0);
            EXPECT_EQ(test::pc().ega.active, 0);
            EXPECT_TRUE(text_over(0, 240, 240, "ENTER NAME:", color::light_red));
            EXPECT_TRUE(field_shows(c.field));
            EXPECT_EQ(headless_host().beeps(), c.beeps);
        })
        .key(c.enter ? ENTER : ESC);

    const int result = save ? newname() : getinst();
    ASSERT_TRUE(checked);
    EXPECT_EQ(headless_host().beeps(), c.beeps);
    EXPECT_FALSE(test::pc().keyboard.waiting());

    if (!c.enter) {
        EXPECT_EQ(result, save ? 2 : 0);
        EXPECT_STREQ(patchname, "OLDNAME");
        EXPECT_TRUE(region_is(0, 230, 235, 525, 248, 0));
        EXPECT_TRUE(region_is(0, 200, 235, 229, 248, save ? 0 : GREY));
        EXPECT_TRUE(region_is(0, 301, 0, 400, 10, GREY)); // the name field untouched
        return;
    }
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(patchname, name.c_str());
    if (save) {
        EXPECT_TRUE(region_is(0, 200, 235, 525, 248, 0));
        EXPECT_TRUE(text_at(0, 220, 0, name.c_str(), color::white));
        EXPECT_TRUE(region_is(0, 220 + 8 * int(name.size()), 0, 400, 10, 0));
    } else {
        // The prompt stays until the main loop redraws the screen.
        EXPECT_TRUE(text_over(0, 240, 240, "ENTER NAME:", color::light_red));
        EXPECT_TRUE(field_shows(c.field));
        EXPECT_TRUE(region_is(0, 301, 0, 400, 10, GREY));
    }
    EXPECT_EQ(test::pc().ega.color, color::cyan);
}

// GoogleTest takes only letters, digits and underscores in these names and wants each one unique.
// A run of other characters becomes one underscore, the text stops at 60 characters, and the index
// in front keeps shortened names apart: "save: an arrow key beeps once" becomes
// 8_save_an_arrow_key_beeps_once.
std::string case_name(const ::testing::TestParamInfo<PromptCase>& info) {
    std::string name;
    for (const char* p = info.param.what; *p && name.size() < 60; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name += *p;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    return std::to_string(info.index) + "_" + name;
}

INSTANTIATE_TEST_SUITE_P(Keys, PromptTest, ::testing::ValuesIn(prompt_cases()), case_name);

} // namespace
} // namespace tw::test
