// The library screen through the editor's main loop on the headless host:
// what it shows, how its keys move, find, name and mark, what Enter brings
// to the patch screen and the synthesizer, and that ESC leaves the patch
// screen exactly as it was. And F9 and F10 reaching the library port.
#include "app/tonewright/library_port.h"
#include "libscreen/libscreen.h"
#include "mainloop/mainloop.h"
#include "pc/mpu401.h"
#include "tests/support/fake_library.h"
#include "tests/support/library_fixture.h"
#include "tests/support/pc_reset.h"
#include "tests/support/script_transport.h"

#include <filesystem>
#include <memory>
#include <string>

namespace tw::test {
namespace {

// Plain keys hold the byte that the keyboard delivers; keys without a character, such as the
// arrows and F keys, are made with ext from their scan code.
constexpr Key ENTER{13};
constexpr Key ESC{27};
constexpr Key BACKSPACE{8};
const Key LIBRARY = ext(SCAN_SHIFT_F2);
// Times in the scripts are counted in units of which a second has a million, so Script(SECOND)
// puts the first key one second in.
constexpr std::int64_t SECOND = 1'000'000;

// The y of list row k (0 the first) and the x of its columns.
int row_y(int k) {
    // Row 0 stands at y 30 and row 26, the last of a page of 27, at y 290. The bar of a row runs
    // from row_y(k) - 1 to row_y(k) + 8, ten pixels, so the bars of neighbouring rows touch
    // without overlapping: 29 to 38, then 39 to 48.
    return 30 + 10 * k;
}
// A character is 8 pixels wide. The name column has room for 40 of them, up to x 345, and the tags
// column for 34, from 362 up to 633, where the cursor bar ends as well.
constexpr int MARK_X = 10, NAME_X = 26, TAGS_X = 362;

// Each test writes its keys and checks into a Script, then calls editor_main, which works through
// them until F1 ends it with 0. The checks run inside that call, while the program waits for a
// key, so what they capture by reference must live until editor_main has returned.
class LibraryScreenTest : public LibraryTest {
  protected:
    // The transport has to exist before power_on, which hands its raw pointer to the machine.
    void SetUp() override {
        LibraryTest::SetUp();
        transport = std::make_unique<ScriptTransport>();
        power_on(&library);
    }
    // The MPU is disconnected first, because it holds a plain pointer to the transport that the
    // next line destroys.
    void TearDown() override {
        test::pc().mpu.connect(nullptr);
        transport.reset();
        LibraryTest::TearDown();
    }

    // Starts the machine afresh with the given library port, or with none for nullptr. Tests that
    // loop over cases call it again for each case, so that nothing from the last run is left in
    // the machine; the transport stays the same one.
    void power_on(PatchLibraryPort* port) {
        tw::test::reset_pc(transport.get(), nullptr, port);
        // In the BGI, driver 3 is EGA and mode 1 its 640 by 350 mode with two pages: page 0 holds
        // the patch screen, page 1 the library screen. They are variables because initgraph takes
        // pointers to them.
        int driver = 3, gmode = 1;
        initgraph(&driver, &gmode, "");
        test::pc().keyboard.push(' '); // leaves the intro
    }

    // Picks the patch dumps out of everything sent: 24 bytes that begin with 0xF0 and have 0x31 as
    // the third byte. A saved file has 0x30 in that place, so a dump in the form of a file would
    // not be counted here.
    std::vector<Bytes> patch_sends() const {
        std::vector<Bytes> out;
        for (const auto& m : transport->sent)
            if (m.size() == 24 && m[0] == 0xF0 && m[2] == 0x31) out.push_back(m);
        return out;
    }

    // Patches named "PATCH 1" .. "PATCH n", body bytes k.
    void fill(int n) {
        // In an empty library the ids run from 1 to n as well, so number, name and body of a patch
        // agree. The bodies differ by one in each byte from one patch to the next, which the
        // distances of the F5 list build on.
        for (int k = 1; k <= n; ++k)
            library.put("PATCH " + std::to_string(k), "", false, std::uint8_t(k));
    }

    // The machine keeps the address of this member. Tests that need an empty library assign a new
    // FakeLibrary to it, which leaves that address valid.
    FakeLibrary library;
    std::unique_ptr<ScriptTransport> transport;
};

// The third patch is longer than both columns, with 50 letters against 40 places and 40 against
// 34, so one screen shows whole names, cut ones and the empty mark column.
TEST_F(LibraryScreenTest, ShowsNamesTagsAndFavouritesWithTheCursorOnTheFirst) {
    library.put("Warm Brass", "brass pad", true);
    library.put("Glass Bell", "bell");
    library.put(std::string(50, 'L'), std::string(40, 't'));
    Script(SECOND)
        .key(LIBRARY)
        .then([] {
            EXPECT_EQ(test::pc().ega.visual, 1);
            EXPECT_TRUE(text_at(1, 10, 0, "Find Words = ", color::light_red));
            // The words begin right after their label: "Find Words = " has 13 characters, and 10 +
            // 13 * 8 is 114. In the same way the 12 characters of "Patch No. = " lead from 456 to
            // 552.
            EXPECT_TRUE(text_at(1, 114, 0, "_", color::white));
            EXPECT_TRUE(text_at(1, 456, 0, "Patch No. = ", color::light_red));
            EXPECT_TRUE(text_at(1, 552, 0, "1", color::white));
            EXPECT_TRUE(text_at(1, NAME_X, 20, "Name", color::light_red));
            EXPECT_TRUE(text_at(1, TAGS_X, 20, "Tags", color::light_red));
            // The cursor row: black on light green, as a live-change cell.
            EXPECT_TRUE(text_at(1, MARK_X, row_y(0), "*", color::black, color::light_green));
            EXPECT_TRUE(
                text_at(1, NAME_X, row_y(0), "Warm Brass", color::black, color::light_green));
            EXPECT_TRUE(
                text_at(1, TAGS_X, row_y(0), "brass pad", color::black, color::light_green));
            // The bar also covers the pixel line above the letters, so a redraw that cleared just
            // the height of the text would leave a green line behind.
            EXPECT_TRUE(region_is(1, 8, row_y(0) - 1, 633, row_y(0) - 1, color::light_green));
            EXPECT_TRUE(text_at(1, NAME_X, row_y(1), "Glass Bell", color::light_cyan));
            EXPECT_TRUE(text_at(1, TAGS_X, row_y(1), "bell", color::light_cyan));
            // A patch that is not a favourite has an empty mark cell.
            EXPECT_TRUE(region_is(1, MARK_X, row_y(1), MARK_X + 7, row_y(1) + 7, color::black));
            // Too long for its column: cut, with '~' in its last place.
            EXPECT_TRUE(text_at(1, NAME_X, row_y(2), (std::string(39, 'L') + "~").c_str(),
                                color::light_cyan));
            EXPECT_TRUE(text_at(1, TAGS_X, row_y(2), (std::string(33, 't') + "~").c_str(),
                                color::light_cyan));
            // Below the last patch the list area has to be black down to the key lines.
            EXPECT_TRUE(region_is(1, 8, row_y(3) - 1, 633, 300, color::black));
            EXPECT_TRUE(text_at(1, 10, 310,
                                "ENTER - SHOW AND SEND   F10 - NAME   INS - FAVOURITE   ESC - BACK",
                                color::light_red));
        })
        .key(ESC)
        .key(ext(SCAN_F1));
    EXPECT_EQ(editor_main(), 0);
}

TEST_F(LibraryScreenTest, EscBringsThePatchScreenBackExactlyAsItWas) {
    library.put("Warm Brass");
    std::vector<std::uint8_t> before;
    // No colour has the number -1, so the comparison after ESC fails if the first check did not
    // run.
    int colour = -1;
    fillsettingstype fill{};
    Script(SECOND)
        .key(ext(SCAN_DOWN)) // the editing marks are on the screen too
        .then([&] {
            // Taken after Down, so the picture holds the editing marks too. Between this check and
            // the next the library screen is opened, searched and used to mark a favourite, which
            // all draw with the same graphics state.
            before = snapshot(0);
            colour = getcolor();
            getfillsettings(&fill);
            sp = 0;
        })
        .key(LIBRARY)
        .type("wa")
        .key(ext(SCAN_INSERT))
        .key(ESC)
        .then([&] {
            // Both pages must be back at 0: the visual one is what the user sees, the active one
            // is where later drawing goes. With the active page left at 1, the patch screen would
            // look right until the next thing was drawn.
            EXPECT_EQ(test::pc().ega.visual, 0);
            EXPECT_EQ(test::pc().ega.active, 0);
            EXPECT_TRUE(unchanged(before, 0));
            // Drawing colour and fill settings are shared by both screens, so the library screen
            // has to put them back, or the next drawing on the patch screen would come out in its
            // colours.
            EXPECT_EQ(getcolor(), colour);
            fillsettingstype now{};
            getfillsettings(&now);
            EXPECT_EQ(now.color, fill.color);
            EXPECT_EQ(sp, 0); // a patch that arrives now is not sent back
            EXPECT_EQ(mdata[2], 0);
        })
        .key(ext(SCAN_F1));
    EXPECT_EQ(editor_main(), 0);
    // Looking, searching and marking send no patch to the synthesizer; Enter does that.
    EXPECT_TRUE(patch_sends().empty());
}

// Keys from the first patch of 100, and where the cursor ends: the number
// shown, the name under it, and its row on the page.
struct MoveCase {
    const char* what;
    std::vector<Key> keys;
    const char* number;
    // Counted from 0 on the page that is on the screen, so at most 26.
    int row;
};

// A page has 27 rows. PgDn goes from patch 1 to 28, 55 and 82; the page from 82 holds just 19
// patches, so the next PgDn has no page to go to and moves to its last row, 18, with patch 100. A
// fifth PgDn changes nothing. PgDn keeps the row where it can: from patch 2 in row 1 to 2 + 27 =
// 29 in row 1.
const MoveCase move_cases[] = {
    {"Down", {ext(SCAN_DOWN)}, "2", 1},
    {"Up at the first stays", {ext(SCAN_UP)}, "1", 0},
    {"PgDn a page on, the cursor on its row", {ext(SCAN_DOWN), ext(SCAN_PAGE_DOWN)}, "29", 1},
    {"PgDn, PgUp back", {ext(SCAN_PAGE_DOWN), ext(SCAN_PAGE_UP)}, "1", 0},
    {"PgUp on the first page: to its first row",
     {ext(SCAN_DOWN), ext(SCAN_DOWN), ext(SCAN_PAGE_UP)},
     "1",
     0},
    {"Down past the page scrolls one row", std::vector<Key>(27, ext(SCAN_DOWN)), "28", 26},
    {"Up past the page scrolls back one row", {ext(SCAN_PAGE_DOWN), ext(SCAN_UP)}, "27", 0},
    {"PgDn on the last page: to its last row",
     {ext(SCAN_PAGE_DOWN), ext(SCAN_PAGE_DOWN), ext(SCAN_PAGE_DOWN), ext(SCAN_PAGE_DOWN),
      ext(SCAN_PAGE_DOWN)},
     "100",
     18},
    {"Down at the very last stays",
     {ext(SCAN_PAGE_DOWN), ext(SCAN_PAGE_DOWN), ext(SCAN_PAGE_DOWN), ext(SCAN_PAGE_DOWN),
      ext(SCAN_PAGE_DOWN), ext(SCAN_DOWN)},
     "100",
     18},
    {"Home from the third page",
     {ext(SCAN_PAGE_DOWN), ext(SCAN_PAGE_DOWN), ext(SCAN_HOME)},
     "1",
     0},
};

TEST_F(LibraryScreenTest, CursorKeysAndPagesMove) {
    for (const MoveCase& c : move_cases) {
        SCOPED_TRACE(c.what);
        // The screen keeps its search words from one opening to the next, so each case begins with
        // a new library and a new start of the machine.
        library = FakeLibrary{};
        fill(100);
        power_on(&library);
        // The temporary Script only enters its keys and the check; they run in editor_main below,
        // still within this round of the loop, so capturing c by reference is sound.
        Script(SECOND).key(LIBRARY).keys(c.keys).then([&] {
            EXPECT_TRUE(text_at(1, 552, 0, c.number, color::white));
            const std::string name = std::string("PATCH ") + c.number;
            EXPECT_TRUE(
                text_at(1, NAME_X, row_y(c.row), name.c_str(), color::black, color::light_green));
            // Only a page is asked for, never the whole library.
            for (const LibraryPage& a : library.asked)
                EXPECT_LE(a.limit, 28);
        });
        // The closing keys start later the more keys a case has, at 30 seconds for the case with
        // 27 of them, so that they come after the case's own keys and its check.
        Script(SECOND * (3 + long(c.keys.size()))).key(ESC).key(ext(SCAN_F1));
        EXPECT_EQ(editor_main(), 0);
    }
}

// Under words the patches found have ids with gaps: pages border on the
// patches shown, never on a count of ids.
TEST_F(LibraryScreenTest, PagesOfWhatTheWordsFoundGoOnAndBack) {
    struct Case {
        const char* what;
        std::vector<Key> keys;
        const char* number; // the library's id, not the place among those found
        const char* name;   // under the cursor
    };
    // The odd patches are the ones found, so the one at place n has id 2n - 1. The first page ends
    // at place 27, id 53, and the second begins at place 28, id 55. Fifty are found, so the second
    // page is the last, and another PgDn moves to its end, id 99. Paging by adding 27 to an id
    // would land on 28, which was not found.
    const Case cases[] = {
        {"PgDn", {ext(SCAN_PAGE_DOWN)}, "55", "PATCH 55"},
        {"PgDn, PgUp", {ext(SCAN_PAGE_DOWN), ext(SCAN_PAGE_UP)}, "1", "PATCH 1"},
        {"PgDn, Up", {ext(SCAN_PAGE_DOWN), ext(SCAN_UP)}, "53", "PATCH 53"},
        {"PgDn, PgDn: the last", {ext(SCAN_PAGE_DOWN), ext(SCAN_PAGE_DOWN)}, "99", "PATCH 99"},
        {"PgDn, Home", {ext(SCAN_PAGE_DOWN), ext(SCAN_HOME)}, "1", "PATCH 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        library = FakeLibrary{};
        // Both kinds get a tag, and "even" does not contain "odd", so the word leaves exactly the
        // 50 odd ids.
        for (int k = 1; k <= 100; ++k)
            library.put("PATCH " + std::to_string(k), k % 2 ? "odd" : "even");
        power_on(&library);
        Script(SECOND)
            .key(LIBRARY)
            .type("odd")
            .keys(c.keys)
            .then([&] {
                EXPECT_TRUE(text_at(1, 552, 0, c.number, color::white));
                // The row differs from case to case and is not what is tested, so the cursor
                // colours are looked for in each of the 27 rows.
                bool found = false;
                for (int k = 0; k < 27 && !found; ++k)
                    found = text_at(1, NAME_X, row_y(k), c.name, color::black, color::light_green);
                EXPECT_TRUE(found) << c.name << " is not under the cursor";
            })
            .key(ESC)
            .key(ext(SCAN_F1));
        EXPECT_EQ(editor_main(), 0);
    }
}

TEST_F(LibraryScreenTest, MovingWithinThePageRedrawsTwoRowsAndAsksNothing) {
    fill(10);
    // The picture and the number of requests so far are both taken after the screen has opened, so
    // the requests for opening it do not count against the move.
    std::vector<std::uint8_t> before;
    std::size_t asked = 0;
    Script(SECOND)
        .key(LIBRARY)
        .then([&] {
            before = snapshot(1);
            asked = library.asked.size();
        })
        .key(ext(SCAN_DOWN))
        .then([&] {
            // The patch moved to is on the page already, so no request is needed. One for each
            // cursor step would make moving as slow as the library.
            EXPECT_EQ(library.asked.size(), asked);
            // The two rows and the number; nothing else of the page.
            EXPECT_TRUE(unchanged_outside(
                before, 1, {{8, row_y(0) - 1, 633, row_y(1) + 8}, {552, 0, 639, 9}}));
            // The old row has to go back to the plain list colours as the new one gets the bar.
            EXPECT_TRUE(text_at(1, NAME_X, row_y(0), "PATCH 1", color::light_cyan));
            EXPECT_TRUE(text_at(1, NAME_X, row_y(1), "PATCH 2", color::black, color::light_green));
        })
        .key(ESC)
        .key(ext(SCAN_F1));
    EXPECT_EQ(editor_main(), 0);
}

// The words are typed in small letters and the names have capitals, so a match must not depend on
// case. The three patches let each further word narrow the list: two for "brass", one for "brass
// pad", none for "brass padx".
TEST_F(LibraryScreenTest, TypedWordsFindAsFindDoes) {
    library.put("Warm Brass", "pad");
    library.put("Glass Bell", "bell");
    library.put("Brass Stab", "short");
    Script(SECOND)
        .key(LIBRARY)
        .type("brass")
        .then([this] {
            EXPECT_TRUE(text_at(1, 114, 0, "brass_", color::white));
            EXPECT_TRUE(
                text_at(1, NAME_X, row_y(0), "Warm Brass", color::black, color::light_green));
            EXPECT_TRUE(text_at(1, NAME_X, row_y(1), "Brass Stab", color::light_cyan));
            // Two are left where three were listed, so the third row has to be wiped.
            EXPECT_TRUE(region_is(1, 8, row_y(2) - 1, 633, row_y(2) + 8, color::black));
            EXPECT_EQ(library.asked.back().words, "brass");
            // A changed search starts from the beginning, with after at 0; going on from the patch
            // shown before could skip matches with smaller ids.
            EXPECT_EQ(library.asked.back().after, 0);
        })
        .type(" pad")
        .then([] {
            // "brass" is in the name and "pad" in the tags: a patch is found when it has each of
            // the words, no matter which column holds them.
            EXPECT_TRUE(
                text_at(1, NAME_X, row_y(0), "Warm Brass", color::black, color::light_green));
            EXPECT_TRUE(region_is(1, 8, row_y(1) - 1, 633, row_y(1) + 8, color::black));
        })
        .type("x")
        .then([] {
            // With an empty list there is no cursor, so the message stands in the first row
            // without a bar, and the place of the patch number is wiped.
            EXPECT_TRUE(text_at(1, NAME_X, row_y(0), "No Patches Found", color::light_green));
            EXPECT_TRUE(region_is(1, 552, 0, 639, 9, color::black)); // no number
        })
        .keys({BACKSPACE, BACKSPACE, BACKSPACE, BACKSPACE, BACKSPACE})
        .then([] {
            // The five Backspaces took away " padx", and the list grew back to both patches with
            // it.
            EXPECT_TRUE(text_at(1, 114, 0, "brass_", color::white));
            EXPECT_TRUE(text_at(1, NAME_X, row_y(1), "Brass Stab", color::light_cyan));
        })
        .key(ESC)
        .key(LIBRARY) // opens again where it was left
        .then([] { EXPECT_TRUE(text_at(1, 114, 0, "brass_", color::white)); })
        .key(ESC)
        .key(ext(SCAN_F1));
    EXPECT_EQ(editor_main(), 0);
}

// Letters typed faster than the library answers are looked up together.
TEST_F(LibraryScreenTest, LettersTypedAheadAreOneLookUp) {
    library.put("Warm Brass");
    library.put("Glass Bell");
    std::size_t asked = 0;
    Script(SECOND)
        .key(LIBRARY)
        .then([&] {
            // The keys are pushed straight into the keyboard within one check, so they are all
            // waiting when the program reads on. Through the script they would come one at a time.
            asked = library.asked.size();
            for (char ch : std::string("bel"))
                test::pc().keyboard.push(std::uint8_t(ch));
            // Editing is part of the typing ahead: b, e, l, Backspace, l leave "bel", and it is
            // this result that is looked up.
            test::pc().keyboard.push(KEY_BACKSPACE);
            test::pc().keyboard.push('l');
            test::pc().keyboard.push_extended(SCAN_DOWN); // after the look-up of what was typed
        })
        .then([&] {
            // One request for five keys, and none for Down, as the list has a single patch and the
            // cursor stays on it. Were the letters looked up one by one, the count would rise by
            // more than one.
            ASSERT_EQ(library.asked.size(), asked + 1);
            EXPECT_EQ(library.asked.back().words, "bel");
            EXPECT_TRUE(text_at(1, 114, 0, "bel_", color::white));
            EXPECT_TRUE(
                text_at(1, NAME_X, row_y(0), "Glass Bell", color::black, color::light_green));
            EXPECT_TRUE(region_is(1, 8, row_y(1) - 1, 633, row_y(1) + 8, color::black));
        })
        .key(ESC)
        .key(ext(SCAN_F1));
    EXPECT_EQ(editor_main(), 0);
}

TEST_F(LibraryScreenTest, EnterShowsThePatchOnThePatchScreenAndSendsIt) {
    library.put("Warm Brass");
    const LibraryId id = library.put("Glass Bell Long Name");
    const std::uint8_t body[18] = {10, 11, 12, 13, 14, 15, 16, 17,   18,
                                   19, 20, 21, 22, 23, 24, 25, 0x11, 0x05};
    // Ids start at 1 and the vector at 0, hence id - 1. The 18 bytes are the 16 sliders followed
    // by the two switch bytes.
    std::memcpy(library.patches[std::size_t(id - 1)].body, body, 18);
    // The dump carries the channel counted from 0, so channel 3 goes out as 0x02 in the fourth
    // byte of the message below.
    channel = 3;
    Script(SECOND)
        .key(LIBRARY)
        .key(ext(SCAN_DOWN))
        .key(ENTER)
        .then([] {
            EXPECT_EQ(test::pc().ega.visual, 0);
            // The name field holds eight characters: the 20 of this name become its first seven
            // and '~'.
            EXPECT_TRUE(text_at(0, 220, 0, "Glass B~", color::white));
            // The first and the last slider are checked, so a body shifted by one byte would show:
            // slider 1 stands at y 10 and slider 16 at y 160.
            EXPECT_TRUE(text_at(0, 110, 10, "10", color::light_cyan));  // LFO Rate
            EXPECT_TRUE(text_at(0, 110, 160, "25", color::light_cyan)); // Sub Level
            EXPECT_TRUE(text_at(0, 10, 180, "Sawtooth  = ON", color::light_cyan));
            EXPECT_EQ(sp, 0); // sent, as F9 sends
        })
        .key(ext(SCAN_F1));
    EXPECT_EQ(editor_main(), 0);
    // Five bytes of header, the 18 of the body just as they are in the library, and 0xF7 make the
    // 24 that patch_sends looks for.
    const Bytes sent = {0xF0, 0x41, 0x31, 0x02, 0x00, 10, 11, 12, 13, 14,   15,   16,
                        17,   18,   19,   20,   21,   22, 23, 24, 25, 0x11, 0x05, 0xF7};
    // ASSERT, because the next line reads the first element. The count also shows that the patch
    // went out once, not twice.
    ASSERT_EQ(patch_sends().size(), 1u);
    EXPECT_EQ(patch_sends()[0], sent);
    EXPECT_STREQ(patchname, "Glass B~");
}

// The name a chosen patch has on the patch screen, which holds eight characters.
TEST_F(LibraryScreenTest, TheChosenNameAsThePatchScreenHoldsIt) {
    struct Case {
        const char* name;
        const char* shown; // in the name field
        const char* kept;  // in patchname
    };
    // Eight characters are the limit: "PIANO 12" just fits and stays whole, while the nine of
    // "Brass 465" are cut to seven and '~'. An empty name is shown as "NO NAME", but patchname
    // stays empty, so the words on the screen do not become the patch's name.
    const Case cases[] = {
        {"PIANO 12", "PIANO 12", "PIANO 12"},
        {"Brass 465", "Brass 4~", "Brass 4~"},
        {"", "NO NAME", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        library = FakeLibrary{};
        library.put(c.name);
        power_on(&library);
        Script(SECOND)
            .key(LIBRARY)
            .key(ENTER)
            .then([&] { EXPECT_TRUE(text_at(0, 220, 0, c.shown, color::white)); })
            .key(ext(SCAN_F1));
        EXPECT_EQ(editor_main(), 0);
        EXPECT_STREQ(patchname, c.kept);
    }
}

TEST_F(LibraryScreenTest, F10NamesAndInsMarksTheChosenPatch) {
    library.put("Warm Brass");
    library.put("Glass Bell");
    Script(SECOND)
        .key(LIBRARY)
        .key(ext(SCAN_DOWN))
        .key(ext(SCAN_INSERT))
        .then([this] {
            // The cursor is on the second patch, which is patches[1]. The library is checked as
            // well as the screen, so a star that was drawn but not stored would be noticed.
            EXPECT_TRUE(library.patches[1].favourite);
            EXPECT_TRUE(text_at(1, MARK_X, row_y(1), "*", color::black, color::light_green));
        })
        .key(ext(SCAN_F10))
        .then([] {
            EXPECT_TRUE(text_at(1, 10, 340, "ENTER NAME: ", color::light_red));
            // The prompt opens with the present name to edit. The four Backspaces that follow take
            // away "Bell" and keep the space after "Glass", so typing "Pad 2" gives "Glass Pad 2".
            EXPECT_TRUE(text_at(1, 114, 340, "Glass Bell_", color::cyan));
        })
        .keys({BACKSPACE, BACKSPACE, BACKSPACE, BACKSPACE})
        .type("Pad 2")
        .then([] { EXPECT_TRUE(text_at(1, 114, 340, "Glass Pad 2_", color::cyan)); })
        .key(ENTER)
        .then([this] {
            EXPECT_EQ(library.patches[1].name, "Glass Pad 2");
            EXPECT_TRUE(
                text_at(1, NAME_X, row_y(1), "Glass Pad 2", color::black, color::light_green));
            // After Enter the strip of the prompt has to be empty again, ready for messages.
            EXPECT_TRUE(region_is(1, 0, 335, 639, 348, color::black));
        })
        .key(ext(SCAN_F10))
        .type("Other")
        .key(ESC) // changes nothing
        .then([this] {
            EXPECT_EQ(library.patches[1].name, "Glass Pad 2");
            EXPECT_TRUE(region_is(1, 0, 335, 639, 348, color::black));
        })
        .key(ext(SCAN_INSERT))
        .then([this] {
            // Ins is a switch: the second one takes the mark off. The cell then shows the light
            // green of the bar, not black, since the cursor is still on the row.
            EXPECT_FALSE(library.patches[1].favourite);
            EXPECT_TRUE(
                region_is(1, MARK_X, row_y(1), MARK_X + 7, row_y(1) + 7, color::light_green));
        })
        .key(ESC)
        .key(ext(SCAN_F1));
    EXPECT_EQ(editor_main(), 0);
    EXPECT_TRUE(patch_sends().empty());
}

TEST_F(LibraryScreenTest, ALibraryThatFailsIsSaidOnTheScreenAndTheTitleOnce) {
    library.put("Warm Brass");
    Script(SECOND)
        .key(LIBRARY)
        .then([this] {
            // The faults are set after the screen has opened, so the list is filled and there is a
            // patch under the cursor for Ins to mark.
            library.fail_writes = true;
            library.fail_reads = true;
        })
        .key(ext(SCAN_INSERT))
        .then(
            [] { EXPECT_TRUE(text_at(1, 10, 340, "Library Error: disk I/O error", color::cyan)); })
        .type("w")
        .then([] {
            // Ins failed on writing; the letter fails on reading, because it starts a look-up. The
            // list is emptied then, as the patches shown would not belong to the words any more.
            EXPECT_TRUE(text_at(1, 10, 340, "Library Error: disk I/O error", color::cyan));
            EXPECT_TRUE(region_is(1, 8, row_y(0) - 1, 633, row_y(0) + 8, color::black));
        })
        .key(ENTER) // nothing to choose: stays
        .then([] { EXPECT_EQ(test::pc().ega.visual, 1); })
        .key(ESC)
        .key(ext(SCAN_F10))
        .type("piano1")
        .key(ENTER)
        .key(ext(SCAN_F1));
    EXPECT_EQ(editor_main(), 0);
    // The file comes first for F10: a library that cannot take the patch must not cost the user
    // the save.
    EXPECT_EQ(read_file("PIANO1.jno").size(), 24u); // the file is saved all the same
    // Exactly one note in the title, from F10. The errors of Ins and of the look-up were told on
    // the library screen and are not repeated here.
    EXPECT_EQ(headless_host().title_notes,
              std::vector<std::string>{"patch library not written: disk I/O error"});
}

TEST_F(LibraryScreenTest, WithoutALibraryTheKeySaysSoAndChangesNothing) {
    // Replaces the start made by SetUp, so that the machine has no library port.
    power_on(nullptr);
    std::vector<std::uint8_t> before;
    Script(SECOND)
        .then([&] {
            before = snapshot(0);
            sp = 0;
        })
        .key(LIBRARY)
        .then([] {
            EXPECT_EQ(test::pc().ega.visual, 1);
            EXPECT_TRUE(text_at(1, 200, 240, "No Patch Library", color::light_green));
            EXPECT_TRUE(text_at(1, 200, 260, "Hit Any Key To Continue", color::light_green));
        })
        .key(ext(SCAN_F9)) // the key that ends it runs no command
        .then([&] {
            EXPECT_EQ(test::pc().ega.visual, 0);
            // The message was drawn on page 1, so page 0 must be the same to the last pixel. F9 as
            // the closing key would have put its name prompt there, had it been taken as a
            // command.
            EXPECT_TRUE(unchanged(before, 0));
            EXPECT_EQ(sp, 0);
        })
        .key(ext(SCAN_F1));
    EXPECT_EQ(editor_main(), 0);
}

// F9 and F10 keep their patch in the library: its 18 bytes, the file it
// was found in with the dump's offset there, and the name.
TEST_F(LibraryScreenTest, F9AndF10KeepTheirPatchInTheLibrary) {
    // Five bytes stand before the dump, so an offset that was simply given as 0 would be noticed.
    Bytes bank = {'J', 'U', 'N', 'O', '\n'};
    const Bytes first = patch_file(40, 0x19, 0x0A);
    bank.insert(bank.end(), first.begin(), first.end());
    write_file("Bank.JNO", bank);
    Script(SECOND)
        .key(ext(SCAN_F9))
        .type("bank")
        .key(ENTER)
        .key(ext(SCAN_F10))
        .type("saved1")
        .key(ENTER)
        .key(ext(SCAN_F1));
    EXPECT_EQ(editor_main(), 0);

    // F9 and F10 add one entry each, in the order of the keys. ASSERT, since the lines below index
    // both.
    ASSERT_EQ(library.added.size(), 2u);
    const Body loaded = {40, 41, 42, 43, 44, 45, 46, 47,   48,
                         49, 50, 51, 52, 53, 54, 55, 0x19, 0x0A};
    EXPECT_EQ(library.added[0].body, loaded);
    // The file is recorded under its name on the disk, Bank.JNO, although "bank" was typed; the
    // patch's name is the typed one in capitals.
    EXPECT_EQ(library.added[0].where.file, "Bank.JNO");
    EXPECT_EQ(library.added[0].where.offset, 5);
    EXPECT_EQ(library.added[0].name, "BANK");
    // Nothing was edited between loading and saving, so both entries have the same 18 bytes and
    // differ in source and name.
    EXPECT_EQ(library.added[1].body, loaded);
    EXPECT_EQ(library.added[1].where.file, "SAVED1.jno");
    // A file written by F10 holds the dump alone, which starts at its first byte.
    EXPECT_EQ(library.added[1].where.offset, 0);
    EXPECT_EQ(library.added[1].name, "SAVED1");
}

TEST_F(LibraryScreenTest, NothingReachesTheLibraryWhenNothingWasLoadedOrSaved) {
    // The right length for a dump but without one inside, so F9 finds the file and still loads
    // nothing.
    write_file("NOPATCH.jno", Bytes(24, 0xFF));
    Script(SECOND)
        .key(ext(SCAN_F9))
        .type("nopatch")
        .key(ENTER)
        .key({' '}) // ends the error message
        .key(ext(SCAN_F9))
        .key(ESC)
        .key(ext(SCAN_F10))
        .key(ESC)
        .key(ext(SCAN_F1));
    EXPECT_EQ(editor_main(), 0);
    // Three ways to end without a patch are covered: a file without a dump, ESC in F9's prompt and
    // ESC in F10's. None of them is a library error either, so the title stays without a note.
    EXPECT_TRUE(library.added.empty());
    EXPECT_TRUE(headless_host().title_notes.empty());
}

// On the message line: what the patch under the cursor was made from, for a
// patch made from others, and nothing for one that was not.
TEST_F(LibraryScreenTest, TheMessageLineSaysWhatThePatchUnderTheCursorWasMadeFrom) {
    library.put("Brass");
    library.put("Brass 2", "", false, 1);
    // Set directly in the fake, as put has no argument for it. The first patch is left without
    // one, so moving down and up again shows that the line appears and is wiped with the cursor.
    library.patches[1].made = "variation of Brass";
    Script(SECOND)
        .key(LIBRARY)
        .then([] { EXPECT_TRUE(region_is(1, 0, 335, 639, 348, color::black)); })
        .key(ext(SCAN_DOWN))
        .then(
            [] { EXPECT_TRUE(text_at(1, 10, 340, "Made From: variation of Brass", color::cyan)); })
        .key(ext(SCAN_UP))
        .then([] { EXPECT_TRUE(region_is(1, 0, 335, 639, 348, color::black)); })
        .key(ESC)
        .key(ext(SCAN_F1));
    EXPECT_EQ(editor_main(), 0);
}

constexpr Key DEL_KEY = {SCAN_DELETE, true};

TEST_F(LibraryScreenTest, TheNumberIsTheLibrarysIdAndTheKeyLinesNameTheNewKeys) {
    library.put("Warm Brass");
    library.put("Glass Bell");
    library.put("Brass Stab");
    Script(SECOND)
        .key(LIBRARY)
        .type("brass")
        .key(ext(SCAN_DOWN))
        .then([] {
            // "brass" leaves patches 1 and 3, so one Down puts the cursor in the second row, on id
            // 3.
            EXPECT_TRUE(
                text_at(1, NAME_X, row_y(1), "Brass Stab", color::black, color::light_green));
            EXPECT_TRUE(text_at(1, 552, 0, "3", color::white)); // its id, not its place (2)
            EXPECT_TRUE(
                text_at(1, 10, 301,
                        "F2 - TAG   F3 - NOTE   F4 - INTO BANK   F5 - LIKE / ALL   DEL - DELETE",
                        color::light_red));
        })
        .key(ESC)
        .key(ext(SCAN_F1));
    EXPECT_EQ(editor_main(), 0);
}

TEST_F(LibraryScreenTest, F2TagsAndF3NotesTheChosenPatch) {
    library.put("Warm Brass", "brass");
    library.put("Glass Bell", "bell old");
    Script(SECOND)
        .key(LIBRARY)
        .key(ext(SCAN_DOWN))
        .key(ext(SCAN_F2))
        .then([] {
            EXPECT_TRUE(text_at(1, 10, 340, "ENTER TAGS: ", color::light_red));
            // The prompt opens with the patch's present tags. Three Backspaces take away "old" and
            // keep the space, which gives "bell 80s".
            EXPECT_TRUE(text_at(1, 114, 340, "bell old_", color::cyan));
        })
        .keys({BACKSPACE, BACKSPACE, BACKSPACE})
        .type("80s")
        .key(ENTER)
        .then([this] {
            EXPECT_EQ(library.patches[1].tags, "bell 80s");
            EXPECT_TRUE(text_at(1, TAGS_X, row_y(1), "bell 80s", color::black, color::light_green));
            EXPECT_TRUE(region_is(1, 0, 335, 639, 348, color::black));
        })
        .key(ext(SCAN_F2))
        .type(" more")
        .key(ESC) // changes nothing
        .then([this] { EXPECT_EQ(library.patches[1].tags, "bell 80s"); })
        .key(ext(SCAN_F3))
        .then([] {
            EXPECT_TRUE(text_at(1, 10, 340, "ENTER NOTE: ", color::light_red));
            // The patch has no note yet, so the field shows just its cursor.
            EXPECT_TRUE(text_at(1, 114, 340, "_", color::cyan));
        })
        .type("for the live set")
        .key(ENTER)
        .then([this] {
            EXPECT_EQ(library.patches[1].note, "for the live set");
            // The list has no column for notes, so the message line tells that it was kept. Tags
            // need no such message, as their change shows in the row.
            EXPECT_TRUE(text_at(1, 10, 340, "Patch 2: note kept", color::cyan));
        })
        .key(ext(SCAN_F3)) // the note is there to edit
        .then([] { EXPECT_TRUE(text_at(1, 114, 340, "for the live set_", color::cyan)); })
        .key(ESC)
        .key(ESC)
        .key(ext(SCAN_F1));
    // The first of the two ESC keys before F1 ends the note prompt, the second leaves the library
    // screen.
    EXPECT_EQ(editor_main(), 0);
    EXPECT_EQ(library.patches[0].tags, "brass");
    EXPECT_EQ(library.patches[0].note, "");
}

// A note longer than the field is kept whole; the field shows its end.
TEST_F(LibraryScreenTest, ALongNoteIsKeptWholeAndShowsItsEnd) {
    const LibraryId id = library.put("Warm Brass");
    // 90 letters and " end" make 94 characters, 30 more than the field shows.
    const std::string note = std::string(90, 'n') + " end";
    library.patches[std::size_t(id - 1)].note = note;
    Script(SECOND)
        .key(LIBRARY)
        .key(ext(SCAN_F3))
        .then([&] {
            // The last 64 characters and the cursor fill the line: 114 + 65 * 8 is 634, one past
            // the last column used by the list. The end is shown because that is where typing goes
            // on.
            EXPECT_TRUE(
                text_at(1, 114, 340, (note.substr(note.size() - 64) + "_").c_str(), color::cyan));
        })
        .key(ENTER)
        .key(ESC)
        .key(ext(SCAN_F1));
    EXPECT_EQ(editor_main(), 0);
    // Enter without a change stores the whole text again. Had the prompt taken its visible part
    // for the text, the first 30 letters would be lost.
    EXPECT_EQ(library.patches[0].note, note);
}

TEST_F(LibraryScreenTest, F4PutsThePatchIntoTheBankAndSlotChosen) {
    const LibraryId brass = library.put("Warm Brass");
    const LibraryId bell = library.put("Glass Bell");
    // The banks are given with "Studio" first on purpose: the prompt has to offer "Live" first, by
    // name and not by place in the list.
    library.bank_list = {{"Studio", {}}, {"Live", {}}};
    // A slot's index counts 64 for each letter, 8 for each step of the first digit and 1 for each
    // step of the second, both digits running from 1 to 8. A12 is 1, A21 is 8 and B88 is 64 + 56 +
    // 7 = 127.
    library.find_bank("Live")->slots[1] = brass; // A12
    Script(SECOND)
        .key(LIBRARY)
        .key(ext(SCAN_DOWN))
        .key(ext(SCAN_F4))
        .then([] {
            EXPECT_TRUE(text_at(1, 10, 340, "ENTER BANK: ", color::light_red));
            EXPECT_TRUE(text_at(1, 114, 340, "Live_", color::cyan)); // the banks by name
        })
        .key(ext(SCAN_DOWN))
        .then([] { EXPECT_TRUE(text_at(1, 114, 340, "Studio_", color::cyan)); })
        .key(ext(SCAN_DOWN))
        .then([] { EXPECT_TRUE(text_at(1, 114, 340, "Live_", color::cyan)); })
        .key(ENTER)
        .then([] {
            EXPECT_TRUE(text_at(1, 10, 340, "ENTER SLOT: ", color::light_red));
            // The slot field opens with A11. It is cleared to type "a19", which is refused since
            // the digits end at 8; one Backspace and "2" make it "a12", and the small letter is
            // accepted.
            EXPECT_TRUE(text_at(1, 114, 340, "A11_", color::cyan));
        })
        .keys({BACKSPACE, BACKSPACE, BACKSPACE})
        .type("a19")
        .key(ENTER) // no slot A19: the prompt stays
        .then([] { EXPECT_TRUE(text_at(1, 114, 340, "a19_", color::cyan)); })
        .keys({BACKSPACE})
        .type("2")
        .key(ENTER)
        .then([] {
            EXPECT_TRUE(text_at(1, 10, 340,
                                "\"Live\" A12 holds patch 1: put this one there instead? (Y/N)",
                                color::cyan));
        })
        .type("n")
        .then([this] {
            // After N the slot still holds patch 1, and the whole dialogue is closed, not just the
            // question.
            EXPECT_EQ(library.find_bank("Live")->slots[1], 1);
            EXPECT_TRUE(region_is(1, 0, 335, 639, 348, color::black));
        })
        .key(ext(SCAN_F4))
        .key(ENTER) // the bank chosen last
        .then([] { EXPECT_TRUE(text_at(1, 114, 340, "A11_", color::cyan)); })
        .keys({BACKSPACE, BACKSPACE, BACKSPACE})
        .type("A12")
        .key(ENTER)
        .type("y")
        .then([this, bell] {
            // Y puts the new patch in the slot in place of the old one, which stays in the
            // library; just its place in the bank is lost.
            EXPECT_EQ(library.find_bank("Live")->slots[1], bell);
            EXPECT_TRUE(text_at(1, 10, 340, "Patch 2 put into \"Live\" A12", color::cyan));
        })
        .key(ext(SCAN_F4))
        .key(ENTER)
        .then([] { EXPECT_TRUE(text_at(1, 114, 340, "A13_", color::cyan)); }) // the next slot
        .key(ESC)
        .key(ESC)
        .key(ext(SCAN_F1));
    EXPECT_EQ(editor_main(), 0);
}

TEST_F(LibraryScreenTest, F4MakesANewBankWhenAskedTo) {
    library.put("Warm Brass");
    Script(SECOND)
        .key(LIBRARY)
        .key(ext(SCAN_F4))
        .then([] { EXPECT_TRUE(text_at(1, 114, 340, "_", color::cyan)); }) // no bank yet
        .key(ENTER)                                                        // a bank needs a name
        .type("Gig")
        .key(ENTER)
        .then([] {
            // The Enter before had an empty field and did nothing, so the name typed after it is
            // "Gig" alone. An unknown name leads to this question, so that a slip of the finger
            // does not make a bank.
            EXPECT_TRUE(text_at(1, 10, 340, "No bank \"Gig\" yet: make it? (Y/N)", color::cyan));
        })
        .key({'x'}) // only Y, N or ESC answer
        .type("Y")
        .key({'b'})
        .keys({BACKSPACE, BACKSPACE, BACKSPACE, BACKSPACE})
        .type("B88")
        .key(ENTER)
        .then([this] {
            // After Y the slot prompt held "A11" and the typed "b", which is why four Backspaces
            // were needed to clear it. ASSERT guards the pointer that the next line uses. B88 is
            // the last of the 128 slots, index 127.
            ASSERT_NE(library.find_bank("Gig"), nullptr);
            EXPECT_EQ(library.find_bank("Gig")->slots[127], 1);
            EXPECT_TRUE(text_at(1, 10, 340, "Patch 1 put into \"Gig\" B88", color::cyan));
        })
        .key(ESC)
        .key(ext(SCAN_F1));
    EXPECT_EQ(editor_main(), 0);
}

TEST_F(LibraryScreenTest, F5ListsTheLikePatchesNearestFirstAndBackToAll) {
    for (int k = 1; k <= 40; ++k)
        library.put("PATCH " + std::to_string(k), "", false, std::uint8_t(k));
    Script(SECOND)
        .key(LIBRARY)
        .keys(std::vector<Key>(9, ext(SCAN_DOWN))) // PATCH 10
        .key(ext(SCAN_F5))
        .then([this] {
            // The request names the patch by its id, which is 10 after nine Downs from the first.
            EXPECT_EQ(library.asked.back().like, 10);
            EXPECT_TRUE(
                text_at(1, NAME_X, 20, "Name - Like Patch 10, Nearest First", color::light_red));
            EXPECT_TRUE(text_at(1, 602, 20, "Dist", color::light_red));
            EXPECT_TRUE(text_at(1, NAME_X, row_y(0), "PATCH 10", color::black, color::light_green));
            // Distances end at the right edge, x 633: one digit stands at 626, two at 618 and
            // three at 610.
            EXPECT_TRUE(text_at(1, 626, row_y(0), "0", color::black, color::light_green));
            // Patches 9 and 11 are equally far from 10, so the smaller id comes first.
            EXPECT_TRUE(text_at(1, NAME_X, row_y(1), "PATCH 9", color::light_cyan));
            EXPECT_TRUE(text_at(1, 618, row_y(1), "18", color::light_cyan)); // 18 bytes one apart
            EXPECT_TRUE(text_at(1, NAME_X, row_y(2), "PATCH 11", color::light_cyan));
            EXPECT_TRUE(text_at(1, 552, 0, "10", color::white));
        })
        .key(ext(SCAN_PAGE_DOWN))
        .then([] {
            // 10, 9, 11, 8, 12 ... 1, 19, 20 ... 27 on the first page
            EXPECT_TRUE(text_at(1, NAME_X, row_y(0), "PATCH 28", color::black, color::light_green));
            EXPECT_TRUE(text_at(1, 610, row_y(0), "324", color::black, color::light_green));
        })
        .key(ext(SCAN_PAGE_UP))
        .key(ext(SCAN_DOWN))
        .key(ext(SCAN_DOWN)) // PATCH 11
        .key(ext(SCAN_F5))
        .then([] {
            // F5 in the like list returns to all patches with the cursor on the same patch, 11,
            // now in the first row. The rest of the longer heading and the distance column have to
            // be wiped.
            EXPECT_TRUE(text_at(1, NAME_X, 20, "Name", color::light_red));
            EXPECT_TRUE(region_is(1, 60, 20, 300, 27, color::black));
            EXPECT_TRUE(region_is(1, 600, 20, 633, 27, color::black));
            EXPECT_TRUE(text_at(1, NAME_X, row_y(0), "PATCH 11", color::black, color::light_green));
            EXPECT_TRUE(text_at(1, NAME_X, row_y(1), "PATCH 12", color::light_cyan));
            EXPECT_TRUE(
                region_is(1, 600, row_y(1), 633, row_y(1) + 7, color::black)); // no distance
        })
        .key(ext(SCAN_UP)) // the patch before it
        .then([] {
            // The list really is the whole library again and not one that starts at 11: Up scrolls
            // to the patch with the id before it.
            EXPECT_TRUE(text_at(1, NAME_X, row_y(0), "PATCH 10", color::black, color::light_green));
        })
        .key(ESC)
        .key(ext(SCAN_F1));
    EXPECT_EQ(editor_main(), 0);
}

TEST_F(LibraryScreenTest, DelDeletesThePatchAfterAskingAndSaysItsBanks) {
    library.put("Warm Brass");
    const LibraryId bell = library.put("Glass Bell");
    library.put("Brass Stab");
    library.bank_list = {{"Live", {}}};
    // The second patch stands in a bank and the first does not, so both forms of the question are
    // seen.
    library.find_bank("Live")->slots[8] = bell; // A21
    Script(SECOND)
        .key(LIBRARY)
        .key(DEL_KEY)
        .then([] {
            EXPECT_TRUE(text_at(1, 10, 340, "Delete patch 1 \"Warm Brass\"? (Y/N)", color::cyan));
        })
        .key(ESC)
        .then([this] {
            // ESC counts as no: nothing was deleted and the question is gone.
            EXPECT_TRUE(library.deleted.empty());
            EXPECT_TRUE(region_is(1, 0, 335, 639, 348, color::black));
        })
        .key(DEL_KEY)
        .type("y")
        .then([this] {
            EXPECT_EQ(library.deleted, std::vector<LibraryId>{1});
            EXPECT_TRUE(text_at(1, 10, 340, "Patch 1 deleted", color::cyan));
            // The cursor keeps its row and is now on the patch that moved up. Ids do not move up
            // with it: Glass Bell is still patch 2 in the next question.
            EXPECT_TRUE(
                text_at(1, NAME_X, row_y(0), "Glass Bell", color::black, color::light_green));
            EXPECT_TRUE(text_at(1, NAME_X, row_y(1), "Brass Stab", color::light_cyan));
            EXPECT_TRUE(region_is(1, 8, row_y(2) - 1, 633, row_y(2) + 8, color::black));
        })
        .key(DEL_KEY)
        .then([] {
            EXPECT_TRUE(text_at(1, 10, 340,
                                "Delete patch 2 \"Glass Bell\", also from \"Live\" A21? (Y/N)",
                                color::cyan));
        })
        .type("n")
        .key(DEL_KEY)
        .type("Y")
        .then([this] {
            // The N in between deleted nothing, so patch 2 is recorded once. Its slot in the bank
            // is 0, which is an empty slot.
            EXPECT_EQ(library.deleted, (std::vector<LibraryId>{1, 2}));
            EXPECT_EQ(library.find_bank("Live")->slots[8], 0);
        })
        .key(ESC)
        .key(ext(SCAN_F1));
    EXPECT_EQ(editor_main(), 0);
}

// A name changed on the library screen is the patch screen's at once when
// the patch screen shows that patch, and only then.
TEST_F(LibraryScreenTest, ANameChangedHereChangesThePatchScreensNameLine) {
    struct Case {
        const char* what;
        bool shown;
        const char* name_line; // on the patch screen after the renaming
    };
    // Twelve Backspaces clear "Warm Brass 2" exactly and are two more than "Glass Bell" needs; the
    // extra ones do nothing. "Organ 2 bright" appears on the patch screen as seven characters and
    // '~'. In the second case the cursor moves down first, so the patch renamed is not the one
    // shown there.
    const Case cases[] = {{"the shown patch", true, "Organ 2~"},
                          {"another patch", false, "Warm Br~"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        library = FakeLibrary{};
        library.put("Warm Brass 2", "", false, 5);
        library.put("Glass Bell", "", false, 9);
        power_on(&library);
        Script(SECOND)
            .key(LIBRARY)
            .key(ENTER) // Warm Brass 2 on the patch screen
            .key(LIBRARY)
            .keys(c.shown ? std::vector<Key>{} : std::vector<Key>{ext(SCAN_DOWN)})
            .key(ext(SCAN_F10))
            .keys(std::vector<Key>(12, BACKSPACE))
            .type("Organ 2 bright")
            .key(ENTER)
            .then([&] {
                // The library page is still the one displayed, while page 0 behind it already has
                // the new name line. The check after ESC shows that the return does not bring back
                // the old one.
                EXPECT_EQ(test::pc().ega.visual, 1);
                EXPECT_TRUE(text_at(0, 220, 0, c.name_line, color::white));
            })
            .key(ESC)
            .then([&] { EXPECT_TRUE(text_at(0, 220, 0, c.name_line, color::white)); })
            .key(ext(SCAN_F1));
        EXPECT_EQ(editor_main(), 0);
    }
}

// Names from a real library in the PC's own letters: what code page 437
// holds is drawn as itself, the rest as '?'; renamed here, the rest is kept.
TEST_F(LibraryScreenTest, NamesShowInThePcsLettersAndARenameKeepsWhatItCannotShow) {
    const std::string path = std::filesystem::current_path().string() + "/library.sqlite";
    // The real port on a file in the current directory, not the fake, since the change between
    // UTF-8 and the PC's letters is to be seen with names that come out of a stored library.
    LibraryPort port(path);
    ASSERT_TRUE(port.opened()) << port.open_error();
    std::uint8_t b[LIB_BODY_SIZE] = {};
    std::string error;
    ASSERT_TRUE(port.add(b, LibrarySource{"A.jno", 0}, "A", error)) << error;
    b[0] = 1;
    ASSERT_TRUE(port.add(b, LibrarySource{"B.jno", 0}, "B", error)) << error;
    // The names are set by id below, so both patches must be in the file before it is opened a
    // second time.
    port.drain(); // the adds are made on the writer's thread
    {
        // The block closes this second access to the file before the editor starts to use it
        // through the port.
        auto lib = PatchLibrary::open(path, PatchLibrary::Access::read_write, error);
        ASSERT_TRUE(lib) << error;
        ASSERT_TRUE(lib->set_name(
            1, "Bl\xC3\xA4ser \xC3\x9F \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 \xCE\xB3", error));
        ASSERT_TRUE(lib->set_name(2, "\xF0\x9F\x8E\xB9 pad", error));
    }
    power_on(&port);
    Script(SECOND)
        .key(LIBRARY)
        .then([] {
            // One '?' stands for one character, not for one byte: the last letter of the first
            // name has two bytes and the first of the second name four, and each shows a single
            // '?'.
            EXPECT_TRUE(text_at(1, NAME_X, row_y(0), "Bl\x84ser \xE1 \xC9\xCD\xBB ?", color::black,
                                color::light_green));
            EXPECT_TRUE(text_at(1, NAME_X, row_y(1), "? pad", color::light_cyan));
        })
        .key(ext(SCAN_DOWN))
        .key(ext(SCAN_F10))
        .type(" 2")
        .key(ENTER)
        .then([] {
            EXPECT_TRUE(text_at(1, NAME_X, row_y(1), "? pad 2", color::black, color::light_green));
        })
        .key(ESC)
        .key(ext(SCAN_F1));
    EXPECT_EQ(editor_main(), 0);
    // The rename has to be in the file before it is read back through an access of its own.
    port.drain();
    auto lib = PatchLibrary::open(path, PatchLibrary::Access::read_only, error);
    ASSERT_TRUE(lib) << error;
    LibraryPatch p;
    ASSERT_TRUE(lib->get(2, p, error)) << error;
    // The four bytes of the first character are still there and " 2" is added to them. A rename
    // that stored the text as displayed would have put a '?' in their place for good.
    EXPECT_EQ(p.name, "\xF0\x9F\x8E\xB9 pad 2");
}

// A bank's name is one name whatever its case: typed in another, the bank is
// that one, not a new one.
TEST_F(LibraryScreenTest, F4TakesABankTypedInAnotherCase) {
    library.put("Warm Brass");
    library.bank_list = {{"Live", {}}};
    Script(SECOND)
        .key(LIBRARY)
        .key(ext(SCAN_F4))
        .keys(std::vector<Key>(4, BACKSPACE))
        .type("LIVE")
        .key(ENTER)
        .then([] { EXPECT_TRUE(text_at(1, 10, 340, "ENTER SLOT: ", color::light_red)); })
        .key(ENTER)
        .then([this] {
            // Still one bank, and the message names it as it is stored, not as it was typed.
            EXPECT_EQ(library.bank_list.size(), 1u);
            EXPECT_EQ(library.find_bank("Live")->slots[0], 1);
            EXPECT_TRUE(text_at(1, 10, 340, "Patch 1 put into \"Live\" A11", color::cyan));
        })
        .key(ESC)
        .key(ext(SCAN_F1));
    EXPECT_EQ(editor_main(), 0);
}

// Deleting the patch the list was like leaves that list for all the patches.
TEST_F(LibraryScreenTest, DeletingThePatchTheListIsLikeGoesBackToAll) {
    // With the cursor on patch 3, F5 lists 3, 2, 4, 1, 5, so the patch that Del removes is the one
    // the distances were measured from.
    fill(5);
    Script(SECOND)
        .key(LIBRARY)
        .keys({ext(SCAN_DOWN), ext(SCAN_DOWN)}) // PATCH 3
        .key(ext(SCAN_F5))
        .key(DEL_KEY)
        .type("y")
        .then([this] {
            EXPECT_EQ(library.deleted, std::vector<LibraryId>{3});
            EXPECT_TRUE(text_at(1, NAME_X, 20, "Name", color::light_red));
            EXPECT_TRUE(region_is(1, 60, 20, 300, 27, color::black));
            // Back on the whole list the cursor is on its first patch, since the one it was on is
            // gone. Patch 4 is in the third row, right after 2.
            EXPECT_TRUE(text_at(1, NAME_X, row_y(0), "PATCH 1", color::black, color::light_green));
            EXPECT_TRUE(text_at(1, NAME_X, row_y(2), "PATCH 4", color::light_cyan));
            EXPECT_TRUE(text_at(1, 10, 340, "Patch 3 deleted", color::cyan));
        })
        .key(ESC)
        .key(LIBRARY) // and it opens again on all the patches
        .then([] {
            // Had the screen kept the deleted patch as the one to compare with, opening it again
            // would ask for patches like one that no longer exists.
            EXPECT_TRUE(text_at(1, NAME_X, row_y(0), "PATCH 1", color::black, color::light_green));
        })
        .key(ESC)
        .key(ext(SCAN_F1));
    EXPECT_EQ(editor_main(), 0);
}

} // namespace
} // namespace tw::test
