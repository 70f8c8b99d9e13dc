// The patch library behind the PC's library port: the editor's calls on a
// real library file, names between the PC's character set and UTF-8, pages
// by the patches they border on, and a library that cannot be used.
#include "app/tonewright/library_port.h"
#include "core/state.h"
#include "mainloop/mainloop.h"
#include "pc/mpu401.h"
#include "tests/support/library_fixture.h"
#include "tests/support/pc_reset.h"
#include "tests/support/script_transport.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace tw::test {
namespace {

struct Text {
    const char* utf8;
    const char* pc; // code page 437
};

TEST(LibraryPortText, NamesBetweenThePcsCharactersAndUtf8) {
    const Text both_ways[] = {
        {"Warm Brass 2", "Warm Brass 2"},
        {"Fl\xC3\xBCgel", "Fl\x81gel"},     // u with diaeresis, 0x81
        {"\xC3\xA9t\xC3\xA9", "\x82t\x82"}, // e acute, 0x82
        {"\xCE\xA9 bass", "\xEA bass"},     // Omega, 0xEA
        {"\xC2\xBD step", "\xAB step"},     // one half, 0xAB
    };
    for (const Text& t : both_ways) {
        EXPECT_EQ(pc_text_of(t.utf8), t.pc) << t.utf8;
        EXPECT_EQ(utf8_of(t.pc), t.utf8) << t.utf8;
    }
    const Text to_pc_only[] = {
        {"\xE6\x97\xA5\xE6\x9C\xAC pad", "?? pad"}, // no such characters on the PC
        {"tab\there", "tab?here"},                  // a control character
        {"cut \xC3", "cut ?"},                      // a sequence broken off
    };
    for (const Text& t : to_pc_only)
        EXPECT_EQ(pc_text_of(t.utf8), t.pc) << t.utf8;
    // The shapes the PC shows for its low codes and 0x7F are characters of its set too.
    const Text shapes[] = {
        {"\xE2\x98\xBA smile", "\x01 smile"},     // white smiling face, 0x01
        {"\xE2\x99\xAA tune", "\x0D tune"},       // eighth note, 0x0D
        {"\xE2\x8C\x82 home", "\x7F home"},       // house, 0x7F
        {"\xE2\x96\x88\xE2\x96\x91", "\xDB\xB0"}, // full block, light shade
    };
    for (const Text& t : shapes) {
        EXPECT_EQ(pc_text_of(t.utf8), t.pc) << t.utf8;
        EXPECT_EQ(utf8_of(t.pc), t.utf8) << t.utf8;
    }
    EXPECT_EQ(pc_text_of("\xCE\xB2"
                         "eta \xCE\xBC"),
              "\xE1"
              "eta \xE6"); // Greek beta and mu as the PC draws them
}

// An edited text keeps the library's own characters where the owner did not
// change it: before the first character changed and after the last.
TEST(LibraryPortText, AnEditKeepsTheCharactersThePcCannotShowWhereUntouched) {
    struct Case {
        const char* what;
        const char* original; // UTF-8, as the library has it
        const char* edited;   // the PC's characters, as typed over what was shown
        const char* kept;     // UTF-8, what the library gets
    };
    const Case cases[] = {
        {"unchanged", "\xF0\x9F\x8E\xB9 pad", "? pad", "\xF0\x9F\x8E\xB9 pad"},
        {"added at the end", "\xF0\x9F\x8E\xB9 pad", "? pad 2", "\xF0\x9F\x8E\xB9 pad 2"},
        {"changed in the middle", "\xE6\x97\xA5 warm \xE6\x9C\xAC", "? cold ?",
         "\xE6\x97\xA5 cold \xE6\x9C\xAC"},
        {"the '?' itself typed over", "\xF0\x9F\x8E\xB9 pad", "! pad", "! pad"},
        {"all new", "\xF0\x9F\x8E\xB9", "Bell", "Bell"},
        {"the PC's own letters typed", "Blaser", "Bl\x84ser", "Bl\xC3\xA4ser"},
        {"beta shown as sharp s, untouched", "\xCE\xB2 lead", "\xE1 lead 2", "\xCE\xB2 lead 2"},
        {"emptied", "\xF0\x9F\x8E\xB9", "", ""},
        {"a repeated letter taken away", "aa\xF0\x9F\x8E\xB9", "a?", "a\xF0\x9F\x8E\xB9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keep_unchanged(c.original, c.edited), c.kept) << c.what;
}

class LibraryPortTest : public ::testing::Test {
  protected:
    TempDir dir_{"tw-port"};
    const std::string path_ = dir_.path() + "/library.sqlite";
};

// Patch k: bytes k, k + 1 ... k + 17.
void body_of(int k, std::uint8_t b[LIB_BODY_SIZE]) {
    for (int n = 0; n < LIB_BODY_SIZE; ++n)
        b[n] = std::uint8_t((k + n) & 0x7F);
}

// Patch `k` added through `port` from `where` as `name`; the port's writer
// thread makes the add.
void add_patch(LibraryPort& port, int k, const LibrarySource& where, const std::string& name) {
    std::string error;
    std::uint8_t b[LIB_BODY_SIZE];
    body_of(k, b);
    ASSERT_TRUE(port.add(b, where, name, error)) << error;
}

// Patch `k` added through `port` from the start of `file` as `name`, and written.
void add_one(LibraryPort& port, int k, const char* file, const char* name) {
    ASSERT_NO_FATAL_FAILURE(add_patch(port, k, LibrarySource{file, 0}, name));
    port.drain();
}

TEST_F(LibraryPortTest, KeepsFindsPagesNamesAndMarks) {
    LibraryPort port(path_);
    ASSERT_TRUE(port.opened()) << port.open_error();
    for (int k = 1; k <= 30; ++k)
        ASSERT_NO_FATAL_FAILURE(add_patch(port, k, LibrarySource{"bank.jno", 24L * k},
                                          (k % 3 ? "Pad " : "Brass ") + std::to_string(k)));
    // The same patch from another file: one patch, its name kept.
    ASSERT_NO_FATAL_FAILURE(add_patch(port, 3, LibrarySource{"other.jno", 0}, "OTHER"));
    port.drain(); // the adds are made on the port's writer thread

    std::string error;

    std::vector<LibraryEntry> page;
    ASSERT_TRUE(port.find(LibraryPage{"brass", 0, 0, 4}, page, error)) << error;
    std::vector<std::string> names;
    for (const LibraryEntry& e : page)
        names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Brass 3", "Brass 6", "Brass 9", "Brass 12"}));
    EXPECT_EQ(page[0].body[0], 3);
    EXPECT_EQ(page[0].body[17], 20);

    const LibraryId last = page.back().id;
    ASSERT_TRUE(port.find(LibraryPage{"brass", last, 0, 2}, page, error)) << error;
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].name, "Brass 15");
    EXPECT_EQ(page[1].name, "Brass 18");
    ASSERT_TRUE(port.find(LibraryPage{"brass", 0, page[0].id, 3}, page, error)) << error;
    ASSERT_EQ(page.size(), 3u);
    EXPECT_EQ(page[0].name, "Brass 6");
    EXPECT_EQ(page[2].name, "Brass 12");

    // Named in the PC's characters, kept in UTF-8, shown in the PC's again.
    ASSERT_TRUE(port.set_name(page[0].id, "Fl\x81gel", error)) << error;
    ASSERT_TRUE(port.set_favourite(page[0].id, true, error)) << error;
    LibraryEntry e;
    ASSERT_TRUE(port.get(page[0].id, e, error)) << error;
    EXPECT_EQ(e.name, "Fl\x81gel");
    EXPECT_TRUE(e.favourite);
    port.drain();
    std::string error2;
    auto lib = PatchLibrary::open(path_, PatchLibrary::Access::read_only, error2);
    ASSERT_TRUE(lib) << error2;
    LibraryPatch p;
    ASSERT_TRUE(lib->get(page[0].id, p, error2)) << error2;
    EXPECT_EQ(p.name, "Fl\xC3\xBCgel");
    ASSERT_FALSE(p.sources.empty());
    // The file as the editor named it, made absolute; the dump's offset in it.
    EXPECT_EQ(p.sources[0].file, (std::filesystem::current_path() / "bank.jno").string());
    EXPECT_EQ(p.sources[0].offset, 24 * 6);
}

// What the library screen changes reaches the library: names and tags
// keeping what the PC cannot show, a note, bank slots, the like patches
// nearest first, and deleting.
TEST_F(LibraryPortTest, TagsNotesBanksLikenessAndDeleting) {
    LibraryPort port(path_);
    ASSERT_TRUE(port.opened()) << port.open_error();
    for (int k = 1; k <= 5; ++k)
        ASSERT_NO_FATAL_FAILURE(
            add_patch(port, k * 2, LibrarySource{"bank.syx", 24L * k}, "P" + std::to_string(k)));
    port.drain(); // the adds are made on the writer's thread
    std::string error;
    {
        std::string e2;
        auto lib = PatchLibrary::open(path_, PatchLibrary::Access::read_write, e2);
        ASSERT_TRUE(lib) << e2;
        ASSERT_TRUE(lib->set_name(1, "\xF0\x9F\x8E\xB9 pad", e2)) << e2;
        ASSERT_TRUE(lib->add_tags(1, {"\xE6\x97\xA5", "old"}, e2)) << e2;
        ASSERT_TRUE(lib->bank_new("L\xC3\xA4rm \xF0\x9F\x8E\xB9", e2)) << e2;
    }
    LibraryEntry e;
    ASSERT_TRUE(port.get(1, e, error)) << error;
    EXPECT_EQ(e.name, "? pad");
    EXPECT_EQ(e.tags, "old ?");
    ASSERT_TRUE(port.set_name(1, "? pad 2", error)) << error;
    ASSERT_TRUE(port.set_tags(1, "new ?", error)) << error; // "old" replaced, the other kept
    ASSERT_TRUE(port.set_note(1, "for the \x84 set", error)) << error;

    std::vector<LibraryBankEntry> banks;
    ASSERT_TRUE(port.banks(banks, error)) << error;
    ASSERT_EQ(banks.size(), 1u);
    EXPECT_EQ(banks[0].name, "L\x84rm ?");
    ASSERT_TRUE(port.bank_put(banks[0].name, 9, 2, error)) << error; // by the name the PC shows
    LibraryId holder = -1;
    ASSERT_TRUE(port.bank_slot(banks[0].name, 9, holder, error)) << error;
    EXPECT_EQ(holder, 2);
    ASSERT_TRUE(port.bank_slot(banks[0].name, 10, holder, error)) << error;
    EXPECT_EQ(holder, 0);
    ASSERT_TRUE(port.bank_new("Gig", error)) << error;
    std::vector<LibraryBankSlot> held;
    ASSERT_TRUE(port.banks_holding(2, held, error)) << error;
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].bank, "L\x84rm ?");
    EXPECT_EQ(held[0].slot, 9);

    std::vector<LibraryEntry> like;
    LibraryPage page{"", 0, 0, 3};
    page.like = 3;
    ASSERT_TRUE(port.find(page, like, error)) << error;
    ASSERT_EQ(like.size(), 3u);
    EXPECT_EQ(like[0].id, 3);
    EXPECT_EQ(like[0].distance, 0);
    EXPECT_EQ(like[1].id, 2); // two apart in each slider: 32, and the switches differ
    EXPECT_GT(like[1].distance, 0);
    EXPECT_LE(like[1].distance, like[2].distance);
    page.offset = 3;
    ASSERT_TRUE(port.find(page, like, error)) << error;
    EXPECT_EQ(like.size(), 2u);

    EXPECT_FALSE(port.remove(2, false, error)); // it stands in a bank
    ASSERT_TRUE(port.remove(2, true, error)) << error;
    ASSERT_TRUE(port.remove(4, false, error)) << error;
    EXPECT_FALSE(port.get(4, e, error)); // at once, before the writer has deleted it
    port.drain();
    EXPECT_FALSE(port.get(4, e, error));

    std::string e2;
    auto lib = PatchLibrary::open(path_, PatchLibrary::Access::read_only, e2);
    ASSERT_TRUE(lib) << e2;
    LibraryPatch p;
    ASSERT_TRUE(lib->get(1, p, e2)) << e2;
    EXPECT_EQ(p.name, "\xF0\x9F\x8E\xB9 pad 2");
    EXPECT_EQ(p.tags, (std::vector<std::string>{"new", "\xE6\x97\xA5"}));
    EXPECT_EQ(p.note, "for the \xC3\xA4 set");
    std::int64_t n = 0;
    ASSERT_TRUE(lib->count(n, e2));
    EXPECT_EQ(n, 3);
}

TEST_F(LibraryPortTest, ALibraryThatCannotBeUsedFailsEveryCallWithWhy) {
    std::ofstream(path_) << "not a database\n";
    LibraryPort port(path_);
    EXPECT_FALSE(port.opened());
    EXPECT_NE(port.open_error().find("not a patch library"), std::string::npos)
        << port.open_error();
    std::uint8_t b[LIB_BODY_SIZE] = {};
    std::vector<LibraryEntry> page;
    LibraryEntry e;
    std::string error;
    EXPECT_FALSE(port.add(b, LibrarySource{"X.jno", 0}, "X", error));
    EXPECT_EQ(error, port.open_error());
    error.clear();
    EXPECT_FALSE(port.find(LibraryPage{"", 0, 0, 27}, page, error));
    EXPECT_EQ(error, port.open_error());
    EXPECT_FALSE(port.get(1, e, error));
    EXPECT_FALSE(port.set_name(1, "Y", error));
    EXPECT_FALSE(port.set_favourite(1, true, error));
    std::ifstream in(path_);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "not a database"); // left as it was
}

// A patch the editor made is kept with its parents when the library holds
// them, found by their bytes, and the entry names them; one made from a
// patch never kept is kept all the same, without lineage.
TEST_F(LibraryPortTest, AMadePatchIsKeptWithItsParentsNamed) {
    LibraryPort port(path_);
    ASSERT_TRUE(port.opened()) << port.open_error();
    std::string error;
    std::uint8_t brass[LIB_BODY_SIZE], strings[LIB_BODY_SIZE], child[LIB_BODY_SIZE],
        stray[LIB_BODY_SIZE];
    body_of(1, brass);
    body_of(40, strings);
    body_of(2, child);
    body_of(90, stray);
    ASSERT_TRUE(port.add(brass, {"BRASS.jno", 0}, "Brass", error)) << error;
    ASSERT_TRUE(port.add(strings, {"STRINGS.jno", 0}, "Strings", error)) << error;
    LibraryMaking v;
    v.how = LibraryMaking::variation;
    std::copy(brass, brass + LIB_BODY_SIZE, v.first);
    ASSERT_TRUE(port.add_made(child, {"BRASS2.jno", 0}, "Brass2", v, error)) << error;
    LibraryMaking m;
    m.how = LibraryMaking::morph;
    std::copy(child, child + LIB_BODY_SIZE, m.first);
    std::copy(strings, strings + LIB_BODY_SIZE, m.second);
    m.step = 5;
    m.steps = 16;
    std::uint8_t step5[LIB_BODY_SIZE];
    body_of(20, step5);
    ASSERT_TRUE(port.add_made(step5, {"HALF.jno", 0}, "Half", m, error)) << error;
    LibraryMaking lost;
    lost.how = LibraryMaking::variation;
    body_of(100, lost.first); // never kept
    ASSERT_TRUE(port.add_made(stray, {"STRAY.jno", 0}, "Stray", lost, error)) << error;
    // A morph begun from a variation of Brass that was never kept: the
    // variation is kept too (6), as what it is, and the step (7) made from it.
    LibraryMaking walked = m;
    body_of(60, walked.first);
    walked.first_made = true;
    std::copy(brass, brass + LIB_BODY_SIZE, walked.origin);
    std::uint8_t step3[LIB_BODY_SIZE];
    body_of(70, step3);
    walked.step = 3;
    ASSERT_TRUE(port.add_made(step3, {"WALK.jno", 0}, "Walk", walked, error)) << error;
    port.drain(); // the changes are made on the writer's thread

    const struct {
        LibraryId id;
        const char* made;
    } cases[] = {{1, ""},
                 {2, ""},
                 {3, "variation of Brass"},
                 {4, "morph Brass2 -> Strings, step 5 of 16"},
                 {5, ""},
                 {6, "variation of Brass"},
                 {7, "morph Walk start -> Strings, step 3 of 16"}};
    for (const auto& c : cases) {
        LibraryEntry e;
        ASSERT_TRUE(port.get(c.id, e, error)) << error;
        EXPECT_EQ(e.made, c.made) << c.id;
    }
    std::vector<LibraryEntry> page;
    ASSERT_TRUE(port.find(LibraryPage{"", 0, 0, 10}, page, error)) << error;
    ASSERT_EQ(page.size(), 7u);
    EXPECT_EQ(page[2].made, "variation of Brass");

    std::string open_error;
    auto lib = PatchLibrary::open(path_, PatchLibrary::Access::read_only, open_error);
    ASSERT_TRUE(lib) << open_error;
    LibraryPatch p;
    ASSERT_TRUE(lib->get(4, p, error)) << error;
    ASSERT_TRUE(p.lineage);
    EXPECT_EQ(lineage_text(*p.lineage), "morph 3 -> 2, step 5 of 16");
    EXPECT_EQ(p.places, 1);
    EXPECT_EQ(std::filesystem::path(p.sources[0].file).filename(), "HALF.jno");
}

// A library the editor may not write (here a read-only file): the library
// screen's calls still find and read it, a change is refused at once with
// why, and nothing is made beside the file.
TEST_F(LibraryPortTest, AReadOnlyLibraryIsReadWithNothingMadeBesideIt) {
    {
        LibraryPort port(path_);
        ASSERT_NO_FATAL_FAILURE(add_one(port, 7, "seven.jno", "SEVEN"));
    }
    ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
    const std::vector<std::string> files = dir_.files();
    LibraryPort port(path_);
    ASSERT_TRUE(port.opened()) << port.open_error();
    std::vector<LibraryEntry> page;
    std::string error;
    ASSERT_TRUE(port.find(LibraryPage{"seven", 0, 0, 10}, page, error)) << error;
    ASSERT_EQ(page.size(), 1u);
    EXPECT_FALSE(port.set_name(page[0].id, "Eight", error));
    EXPECT_EQ(error, path_ + ": the library is read-only (the file cannot be written)");
    EXPECT_FALSE(port.set_favourite(page[0].id, true, error));
    LibraryEntry e;
    ASSERT_TRUE(port.get(page[0].id, e, error)) << error;
    EXPECT_EQ(e.name, "SEVEN");
    EXPECT_FALSE(e.favourite);
    EXPECT_EQ(dir_.files(), files);
}

// A name and a mark given while another program holds the library: the call
// returns at once, the port shows them from then on, and the library holds
// them once it is let go.
TEST_F(LibraryPortTest, ANameAndAMarkGivenWhileTheLibraryIsHeldAreShownAndFollow) {
    LibraryPort port(path_);
    ASSERT_NO_FATAL_FAILURE(add_one(port, 9, "nine.jno", "NINE"));
    std::string error;
    std::vector<LibraryEntry> page;
    ASSERT_TRUE(port.find(LibraryPage{"", 0, 0, 10}, page, error)) << error;
    ASSERT_EQ(page.size(), 1u);
    const LibraryId id = page[0].id;

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(port.set_name(id, "Held", error)) << error;
    ASSERT_TRUE(port.set_favourite(id, true, error)) << error;
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 2.0);
    LibraryEntry e;
    ASSERT_TRUE(port.get(id, e, error)) << error;
    EXPECT_EQ(e.name, "Held");
    EXPECT_TRUE(e.favourite);
    ASSERT_TRUE(port.find(LibraryPage{"", 0, 0, 10}, page, error)) << error;
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].name, "Held");
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    port.drain();
    auto lib = PatchLibrary::open(path_, PatchLibrary::Access::read_only, error);
    LibraryPatch p;
    ASSERT_TRUE(lib && lib->get(id, p, error)) << error;
    EXPECT_EQ(p.name, "Held");
    EXPECT_TRUE(p.favourite);
}

// A patch deleted while another program holds the library waits for the
// writer, and is no longer shown at once: a page is still full without it.
TEST_F(LibraryPortTest, APageIsFullWhileADeleteWaits) {
    LibraryPort port(path_);
    for (int k = 1; k <= 4; ++k)
        ASSERT_NO_FATAL_FAILURE(
            add_patch(port, k, LibrarySource{"four.syx", 24L * k}, "P" + std::to_string(k)));
    port.drain();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::string error;
    ASSERT_TRUE(port.remove(1, false, error)) << error;
    std::vector<LibraryEntry> page;
    for (bool waiting : {true, false}) {
        ASSERT_TRUE(port.find(LibraryPage{"", 0, 0, 3}, page, error)) << error;
        ASSERT_EQ(page.size(), 3u) << (waiting ? "while the delete waits" : "after it");
        EXPECT_EQ(page[0].id, 2);
        EXPECT_EQ(page[2].id, 4);
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        port.drain();
    }
    sqlite3_close(other);
}

// Another program holds the library's write lock: F10 in the editor saves
// its file and is done at once, the keys after it are taken as ever, and the
// patch reaches the library once the lock is let go.
class LibraryPortInTheEditor : public LibraryTest {};

TEST_F(LibraryPortInTheEditor, F10WithTheLibraryLockedGoesOnAndThePatchFollowsTheLock) {
    const std::string path = dir_ + "/library.sqlite";
    {
        std::string error;
        auto lib = PatchLibrary::open(path, PatchLibrary::Access::read_write, error);
        ASSERT_TRUE(lib) << error;
    }
    ScriptTransport transport;
    LibraryPort port(path);
    ASSERT_TRUE(port.opened()) << port.open_error();
    reset_pc(&transport, nullptr, &port);
    int driver = 3, gmode = 1;
    initgraph(&driver, &gmode, "");
    test::pc().keyboard.push(' '); // leaves the intro
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    using Clock = std::chrono::steady_clock;
    Clock::time_point pressed;
    double saved_after = -1;
    int cursor = -1;
    std::int64_t kept_while_locked = -1;
    auto count = [&] {
        std::string error;
        std::int64_t n = -1;
        auto lib = PatchLibrary::open(path, PatchLibrary::Access::read_only, error);
        if (lib) lib->count(n, error);
        return n;
    };
    Script(1'000'000)
        .then([&] { pressed = Clock::now(); })
        .key(ext(SCAN_F10))
        .type("held1")
        .key({13})
        .then([&] {
            saved_after = std::chrono::duration<double>(Clock::now() - pressed).count();
            cursor = editmarks.row;
        })
        .key(ext(SCAN_DOWN))
        .then([&] {
            EXPECT_EQ(editmarks.row, cursor + 1); // the key after F10 was taken
            kept_while_locked = count();
            sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        })
        .key(ext(SCAN_F1));
    EXPECT_EQ(editor_main(), 0);
    EXPECT_GE(saved_after, 0);
    EXPECT_LT(saved_after, 5.0); // a held-up write would take its ten seconds here
    EXPECT_EQ(read_file("HELD1.jno").size(), 24u);
    EXPECT_EQ(kept_while_locked, 0);
    port.drain();
    EXPECT_EQ(count(), 1);
    sqlite3_close(other);
    test::pc().mpu.connect(nullptr);
}

} // namespace
} // namespace tw::test
