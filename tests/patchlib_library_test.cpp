// The patch library's file: one row for each 18 bytes however often they are
// added, every place kept, and a file that is no library of ours refused
// untouched.
#include "patchlib/patch_library.h"
#include "tests/support/library_checks.h"
#include "tests/support/patch_files.h"
#include "tests/support/temp_dir.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

namespace tw {
namespace {

// Slider bytes run upward from base, one step per byte, so byte k holds base + k: body_of(10)
// holds 10 in byte 0, 15 in byte 5 and 25 in byte 15. Two bodies with the same switches therefore
// differ by the same amount in all 16 sliders, which gives the distances expected below. The sum
// isn't cut to 7 bits; body_of(127) runs from 127 to 142.
PatchBody body_of(std::uint8_t base, std::uint8_t sw1 = 0x51, std::uint8_t sw2 = 0x18) {
    PatchBody b{};
    for (int k = 0; k < 16; ++k)
        b[std::size_t(k)] = std::uint8_t(base + k);
    // The two switch bytes follow the 16 sliders. With the defaults a body has sawtooth on and
    // chorus I, which the chorus searches and the distance table count on.
    b[16] = sw1;
    b[17] = sw2;
    return b;
}

// The time is the same in each place made here, so two calls with the same file and slot give
// equal places. The test that a repeated import keeps a place once rests on that.
PatchPlace slot_place(const std::string& file, int slot) {
    PatchPlace p;
    p.kind = PatchPlace::in_slot;
    p.file = file;
    p.slot = slot;
    p.time = 1000;
    return p;
}

using test::open_rw;

// body_of(1) and body_of(2) as an import of the bank file "/STEM.syx" adds
// its slots A11 and A12: named "STEM A11" and "STEM A12".
void add_a11_a12(PatchLibrary& lib, const std::string& stem, PatchLibrary::Added& a,
                 PatchLibrary::Added& b) {
    // ASSERT_TRUE returns from this helper alone, which is why it returns void and hands the
    // results out through a and b. Callers wrap it in ASSERT_NO_FATAL_FAILURE so that their own
    // test stops too; otherwise they would go on with ids that were not filled in.
    std::string error;
    const std::string file = "/" + stem + ".syx";
    ASSERT_TRUE(lib.add(body_of(1), slot_place(file, 0), stem + " A11", false, a, error)) << error;
    ASSERT_TRUE(lib.add(body_of(2), slot_place(file, 1), stem + " A12", false, b, error)) << error;
}

// Follows two bodies through repeated adds. The bytes decide which patch an add belongs to, and
// the file, slot or receipt decides whether it gains a place. The expected counts build on each
// other, so an add put in between shifts the ones after it.
TEST(PatchLibrary, OnePatchForTheSameBytesAndEveryPlaceKeptOnce) {
    test::TempDir dir("tw-lib");
    auto lib = open_rw(dir / "sub/lib.sqlite"); // the folder is made
    ASSERT_TRUE(lib);
    std::string error;
    PatchLibrary::Added a, b, c, again;
    ASSERT_TRUE(lib->add(body_of(10), slot_place("/x/one.syx", 0), "one A11", false, a, error))
        << error;
    ASSERT_TRUE(lib->add(body_of(10), slot_place("/x/two.syx", 5), "two A16", false, b, error))
        << error;
    ASSERT_TRUE(lib->add(body_of(20), slot_place("/x/two.syx", 6), "two A17", false, c, error))
        << error;
    // The same bytes from the same file and slot as the first add: neither a new patch nor a new
    // place, so the count below is 2 after three adds of body_of(10).
    ASSERT_TRUE(lib->add(body_of(10), slot_place("/x/one.syx", 0), "one A11", false, again, error))
        << error;
    EXPECT_TRUE(a.is_new);
    EXPECT_FALSE(b.is_new);
    EXPECT_TRUE(c.is_new);
    EXPECT_FALSE(again.is_new);
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.id, again.id);
    EXPECT_NE(a.id, c.id);

    LibraryPatch p;
    ASSERT_TRUE(lib->get(a.id, p, error)) << error;
    EXPECT_EQ(p.name, "one A11"); // the first name stays
    EXPECT_EQ(p.body, body_of(10));
    // A fatal check, because sources[0] and sources[1] are read next and would lie outside the
    // vector if a place were missing.
    ASSERT_EQ(p.places, 2);
    EXPECT_EQ(p.sources[0].file, "/x/one.syx");
    EXPECT_EQ(p.sources[0].slot, 0);
    EXPECT_EQ(p.sources[1].file, "/x/two.syx");
    EXPECT_EQ(p.sources[1].slot, 5);

    // A name the owner gave (a .jno file's) replaces one the library made up, once.
    PatchPlace jno;
    // The flag after the name is true here, unlike in the adds above. The first such name replaces
    // "one A11"; the second, "HORN", finds a given name in place and leaves "BRASS" standing. Both
    // files still count as places: 2 + 2 = 4.
    jno.kind = PatchPlace::at_offset;
    jno.file = "/x/BRASS.JNO";
    ASSERT_TRUE(lib->add(body_of(10), jno, "BRASS", true, again, error)) << error;
    PatchPlace jno2 = jno;
    jno2.file = "/y/HORN.JNO";
    ASSERT_TRUE(lib->add(body_of(10), jno2, "HORN", true, again, error)) << error;
    ASSERT_TRUE(lib->get(a.id, p, error)) << error;
    EXPECT_EQ(p.name, "BRASS");
    EXPECT_EQ(p.places, 4);

    // Each receipt is a place of its own.
    PatchPlace rx;
    rx.kind = PatchPlace::received;
    rx.port = "sim";
    // The two adds are given the very same place and still count as two, unlike the repeated file
    // slot above. With the one from two.syx, patch c ends with 3 places, and the receipts come
    // after it in sources.
    ASSERT_TRUE(lib->add(body_of(20), rx, "received", false, again, error)) << error;
    ASSERT_TRUE(lib->add(body_of(20), rx, "received", false, again, error)) << error;
    ASSERT_TRUE(lib->get(c.id, p, error)) << error;
    EXPECT_EQ(p.places, 3);
    EXPECT_EQ(p.sources[2].port, "sim");

    std::int64_t n = 0;
    ASSERT_TRUE(lib->count(n, error));
    EXPECT_EQ(n, 2);
    EXPECT_FALSE(lib->get(99, p, error));
    EXPECT_EQ(error, "no patch 99 in the library");
}

// A rollback has to take back the patch and also what the searches use to find it, so the test
// asks both the count and a search by likeness.
TEST(PatchLibrary, AddsBetweenBeginAndRollbackLeaveNothing) {
    test::TempDir dir("tw-lib");
    auto lib = open_rw(dir / "lib.sqlite");
    ASSERT_TRUE(lib);
    std::string error;
    PatchLibrary::Added a;
    ASSERT_TRUE(lib->begin(error)) << error;
    ASSERT_TRUE(lib->add(body_of(1), slot_place("/f.syx", 0), "f A11", false, a, error)) << error;
    lib->rollback();
    // Starts at -1 so that a count that succeeded without writing its result could not pass for
    // the expected 0.
    std::int64_t n = -1;
    ASSERT_TRUE(lib->count(n, error));
    EXPECT_EQ(n, 0);
    PatchQuery like;
    like.like = body_of(1);
    std::vector<LibraryPatch> found;
    ASSERT_TRUE(lib->find(like, found, error)) << error;
    EXPECT_TRUE(found.empty());
}

// Names, tags and notes are data: quotes, % and ; find themselves and nothing else.
TEST(PatchLibrary, FindsByWordsTagsConditionsAndLikeness) {
    test::TempDir dir("tw-lib");
    auto lib = open_rw(dir / "lib.sqlite");
    ASSERT_TRUE(lib);
    std::string error;
    // Each row's base sets its sliders, so the cutoff (byte 5) is base + 5: 15, 25, 35 and 45. The
    // names and tags carry the characters that SQL or a pattern search would treat specially.
    struct Row {
        std::uint8_t base;
        const char* name;
        std::vector<std::string> tags;
    } rows[] = {
        {10, "Brass Section", {"brass", "80s"}},
        {20, "Bright Strings", {"strings"}},
        {30, "50% Pad; really", {"pad"}},
        {40, "O'Hara \"Bass\"", {"bass", "o'hara"}},
    };
    std::vector<PatchId> ids;
    for (const Row& r : rows) {
        PatchLibrary::Added a;
        ASSERT_TRUE(
            lib->add(body_of(r.base), slot_place("/b.syx", r.base), r.name, false, a, error))
            << error;
        ASSERT_TRUE(lib->add_tags(a.id, r.tags, error)) << error;
        // ids is in the order of rows, so ids[0] to ids[3] in the cases below stand for the four
        // rows from top to bottom.
        ids.push_back(a.id);
    }
    ASSERT_TRUE(lib->set_note(ids[1], "from the tape of 1986", error)) << error;
    ASSERT_TRUE(lib->set_favourite(ids[2], true, error)) << error;
    // A slider or two moved a little from "Brass Section".
    PatchBody near = body_of(10);
    // Byte 5 goes from 15 to 18 and byte 9 from 19 to 17, so this patch lies 3 + 2 = 5 from the
    // first row. The search within a distance of 5 uses exactly that number, and the limit is
    // inclusive.
    near[5] += 3;
    near[9] -= 2;
    PatchLibrary::Added n;
    ASSERT_TRUE(lib->add(near, slot_place("/c.syx", 1), "Near brass", false, n, error)) << error;

    // EXPECT_TRUE rather than ASSERT_TRUE, because a fatal check cannot be used in a lambda that
    // returns a value.
    auto parse = [](const char* text) {
        ParameterCondition c;
        std::string e;
        EXPECT_TRUE(parse_condition(text, c, e)) << text << ": " << e;
        return c;
    };
    struct Case {
        const char* what;
        PatchQuery query;
        std::vector<PatchId> expected;
    };
    // One query is reused for all cases, and each line first clears it with q = {}. Without that,
    // a word or condition of one case would go on narrowing the next. push_back copies q, so later
    // changes don't reach the stored cases.
    PatchQuery q;
    std::vector<Case> cases;
    // Words match without regard to case and at the beginning of any word of the name: "Brass
    // Section" and "Near brass" are found, "Bright Strings" is not.
    q = {}, q.words = {"bra"}, cases.push_back({"a word's beginning", q, {ids[0], n.id}});
    // All the words must match, but not in the same field: the first is in the name of the second
    // row and 1986 is in its note.
    q = {}, q.words = {"BRIGHT", "1986"}, cases.push_back({"name and note", q, {ids[1]}});
    q = {}, q.words = {"50%"}, cases.push_back({"a percent sign is text", q, {ids[2]}});
    // As a pattern a lone % would match every row. Only the one name that contains the character
    // may come back.
    q = {}, q.words = {"%"}, cases.push_back({"a percent sign alone", q, {ids[2]}});
    q = {}, q.words = {";"}, cases.push_back({"a semicolon alone", q, {ids[2]}});
    q = {}, q.words = {"\"Bass\""}, cases.push_back({"double quotes", q, {ids[3]}});
    q = {}, q.words = {"o'hara"}, cases.push_back({"a single quote", q, {ids[3]}});
    q = {}, q.words = {"x' OR 1=1 --"}, cases.push_back({"SQL is text", q, {}});
    q = {}, q.tags = {"bass"}, cases.push_back({"a tag exactly", q, {ids[3]}});
    // A tag must match whole, unlike a word: "bas" finds nothing though a patch is tagged "bass".
    q = {}, q.tags = {"bas"}, cases.push_back({"a tag is not a beginning", q, {}});
    q = {}, q.words = {"80s"}, cases.push_back({"tags are words too", q, {ids[0]}});
    q = {}, q.favourites_only = true, cases.push_back({"favourites", q, {ids[2]}});
    q = {}, q.where = {parse("VCF Cutoff>30")}, cases.push_back({"a slider", q, {ids[2], ids[3]}});
    // Conditions are joined by "and". Cutoffs of 35 and 45 pass the first; the fourth row then
    // fails the second, since its sliders start at 40 and none is below that.
    q = {}, q.where = {parse("vcf cutoff >= 35"), parse("Resonance<40")},
    cases.push_back({"two conditions", q, {ids[2]}});
    // The word alone finds two patches, but the cutoff of the near one was moved from 15 to 18, so
    // the exact value leaves the first row.
    q = {}, q.words = {"bra"}, q.where = {parse("VCF Cutoff=15")},
    cases.push_back({"words and a slider", q, {ids[0]}});
    q = {}, q.where = {parse("Chorus=1")},
    cases.push_back({"chorus I", q, {ids[0], ids[1], ids[2], ids[3], n.id}});
    q = {}, q.where = {parse("Chorus=OFF")}, cases.push_back({"chorus off", q, {}});
    // The distances from body_of(10) are 0, 5, 160, 320 and 480 (16 sliders times the difference
    // in base, all switches equal), which gives the expected order.
    q = {}, q.like = body_of(10),
    cases.push_back({"nearest first", q, {ids[0], n.id, ids[1], ids[2], ids[3]}});
    q = {}, q.like = body_of(10), q.within = 5,
    cases.push_back({"within a distance", q, {ids[0], n.id}});
    // The offset is counted in the ranked list: the nearest, ids[0], is skipped and the next two
    // are returned.
    q = {}, q.like = body_of(10), q.limit = 2, q.offset = 1,
    cases.push_back({"limit and offset", q, {n.id, ids[1]}});
    // With no likeness to rank by, the patches come in the order they were added, so skipping
    // three leaves the fourth row and the near patch, which was added fifth.
    q = {}, q.limit = 2, q.offset = 3, cases.push_back({"pages of all", q, {ids[3], n.id}});
    for (const Case& c : cases) {
        std::vector<LibraryPatch> found;
        ASSERT_TRUE(lib->find(c.query, found, error)) << c.what << ": " << error;
        std::vector<PatchId> got;
        for (const LibraryPatch& p : found)
            got.push_back(p.id);
        // Compares the ids as a sequence, so a case fails on a wrong order as well as on a missing
        // or extra patch.
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

// Ties together the three functions that read a body by parameter: parse_condition turns a name
// into a parameter number, parameter_value reads that parameter as shown to the user, and
// patch_distance compares two bodies by those shown values rather than by their raw bits.
TEST(PatchLibrary, ParameterValuesAsTheListingShowsThem) {
    // SW1 0x29: 16', pulse, chorus off; SW2 0x07: HPF 3, gate, ENV -, MAN.
    PatchBody b = body_of(0, 0x29, 0x07);
    // body_of(0) puts k in byte k, so a slider's expected value is also its place in the body: VCF
    // Cutoff is byte 5 and Sub Level byte 15. The others are switches, with Range given in feet
    // and not as a bit pattern.
    struct {
        const char* name;
        int value;
    } expected[] = {{"VCF Cutoff", 5}, {"Sub Level", 15}, {"Chorus", 0},    {"Sawtooth", 0},
                    {"Pulse", 1},      {"Range", 16},     {"HP Filter", 3}, {"VCA", 1},
                    {"ENV", 1},        {"PWM", 1}};
    for (const auto& e : expected) {
        ParameterCondition c;
        std::string error;
        // Each parameter's first value: 0, but 4 (feet) for Range.
        const char* value = std::string(e.name) == "Range" ? "=4" : "=0";
        // The condition is parsed only to get the parameter's number from its name; its value
        // plays no part in the check that follows.
        ASSERT_TRUE(parse_condition(std::string(e.name) + value, c, error)) << error;
        EXPECT_EQ(parameter_value(b, c.parameter), e.value) << e.name;
    }
    // SW1 0x52: 8', sawtooth, chorus II... 0x40 is chorus I: 0x12 is chorus II.
    EXPECT_EQ(parameter_value(body_of(0, 0x12, 0x18), 16), 2);
    // The value is in feet: 8 is what the low bits of 0x12 select, not the number stored in them.
    EXPECT_EQ(parameter_value(body_of(0, 0x12, 0x18), 19), 8);
    EXPECT_EQ(parameter_value(body_of(0, 0x12, 0x18), 20), 0);

    // In order: a name that is not a full parameter name, no operator, an operator without a
    // value, a value beyond the slider's range, a word the switch doesn't know, and no name at
    // all.
    const char* bad[] = {"Cutoff>80",      "VCF Cutoff", "VCF Cutoff>",
                         "VCF Cutoff>200", "VCA=MAYBE",  "=3"};
    for (const char* text : bad) {
        ParameterCondition c;
        std::string error;
        EXPECT_FALSE(parse_condition(text, c, error)) << text;
        // The message must quote the whole condition as typed, so that someone who gave several
        // can tell which was refused.
        EXPECT_NE(error.find(text), std::string::npos) << error;
    }
    // The distance: the sliders' differences, and 32 for each setting that
    // differs as the listing shows it (not each bit).
    struct {
        PatchBody a, b;
        int distance;
    } distances[] = {
        {body_of(10), body_of(10), 0},
        {body_of(10), body_of(11), 16},
        {body_of(10, 0x51), body_of(10, 0x41), 32},             // sawtooth off
        {body_of(10, 0x51), body_of(10, 0x11), 32},             // chorus I to II
        {body_of(10, 0x31), body_of(10, 0x71), 0},              // chorus off either way
        {body_of(10, 0x51), body_of(10, 0x31), 32},             // chorus I to off
        {body_of(10, 0x56), body_of(10, 0x57), 0},              // ranges 6 and 7: both 2 feet
        {body_of(10, 0x51, 0x18), body_of(10, 0x51, 0x1F), 96}, // VCA, ENV, PWM
        {body_of(10, 0x51, 0x18), body_of(10, 0x51, 0x00), 32}, // HP filter
        {body_of(0, 0x00, 0x00), body_of(127, 0x7F, 0x1F), 16 * 127 + 8 * 32},
    };
    for (const auto& c : distances) {
        EXPECT_EQ(patch_distance(c.a, c.b), c.distance) << int(c.a[16]) << " " << int(c.b[16]);
        // The distance must be the same both ways round, or a patch's nearness would depend on
        // which of the two was asked about.
        EXPECT_EQ(patch_distance(c.b, c.a), c.distance);
    }
}

// Returns the whole content as one string, so that a test can hold a copy from before an operation
// and compare every byte after it.
std::string file_text(const std::string& path) {
    test::Bytes b = test::read_file(path);
    return std::string(b.begin(), b.end());
}

// A library at `path` that holds one patch, closed again.
void one_patch_library(const std::string& path) {
    // The library is closed when lib goes out of scope at the end, so callers may then copy the
    // file, change its mode or read its bytes with no connection open on it.
    auto lib = open_rw(path);
    ASSERT_TRUE(lib);
    std::string error;
    PatchLibrary::Added a;
    ASSERT_TRUE(lib->add(body_of(1), slot_place("/f.syx", 0), "f A11", false, a, error));
}

// Opens each bad file both ways, because opening for writing is where a library might be created
// or taken up to a newer version. A refusal must come before any of that: the bytes stay equal and
// no write-ahead log appears beside the file.
TEST(PatchLibrary, AFileThatIsNoLibraryOfOursIsNamedAndLeftUntouched) {
    test::TempDir dir("tw-lib");
    const std::string good = dir / "good.sqlite";
    ASSERT_NO_FATAL_FAILURE(one_patch_library(good));
    std::vector<test::BadLibrary> cases;
    ASSERT_NO_FATAL_FAILURE(cases = test::make_bad_libraries(dir.path(), good));
    for (const test::BadLibrary& c : cases) {
        for (auto access : {PatchLibrary::Access::read_write, PatchLibrary::Access::read_only}) {
            const std::string path = dir / c.file;
            // Taken anew for each way of opening, so a change made by one is not blamed on the
            // other.
            const std::string before = file_text(path);
            std::string error;
            EXPECT_FALSE(PatchLibrary::open(path, access, error)) << c.file;
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
            EXPECT_EQ(file_text(path), before) << c.file;
            EXPECT_FALSE(std::filesystem::exists(path + "-wal")) << c.file;
        }
    }
}

// Asking for write access to a file that cannot be written is not an error: the library opens
// read-only and searches work. Each change is then refused with the reason, and the file's bytes
// stay as they were.
TEST(PatchLibrary, AReadOnlyLibraryFindsAndSaysWhyItCannotChange) {
    test::TempDir dir("tw-lib");
    const std::string path = dir / "lib.sqlite";
    ASSERT_NO_FATAL_FAILURE(one_patch_library(path));
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const std::string before = file_text(path);
    std::string error;
    auto lib = PatchLibrary::open(path, PatchLibrary::Access::read_write, error);
    ASSERT_TRUE(lib) << error;
    EXPECT_TRUE(lib->read_only());
    std::vector<LibraryPatch> found;
    PatchQuery q;
    // Matches the name "f A11", so the one patch is found and its id can be used for the refused
    // change.
    q.words = {"f"};
    ASSERT_TRUE(lib->find(q, found, error)) << error;
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(lib->set_name(found[0].id, "new", error));
    EXPECT_EQ(error, path + ": the library is read-only (the file cannot be written)");
    PatchLibrary::Added a;
    EXPECT_FALSE(lib->add(body_of(2), slot_place("/f.syx", 1), "f A12", false, a, error));
    EXPECT_EQ(file_text(path), before);

    // Opening for reading does not make a library where there is none; it fails and says so.
    // Opening for writing, as open_rw does elsewhere, makes the file.
    auto ro = PatchLibrary::open(dir / "none.sqlite", PatchLibrary::Access::read_only, error);
    EXPECT_FALSE(ro);
    EXPECT_NE(error.find("no patch library there"), std::string::npos) << error;
}

// Slots are numbered from 0 to 127, eight to a row: 0 is A11, 8 is A21, 64 is B11 and 127 is B88.
// The steps work on one bank in turn, so each expectation depends on all the changes before it.
TEST(PatchLibrary, BanksArrangeTheSlots) {
    test::TempDir dir("tw-lib");
    auto lib = open_rw(dir / "lib.sqlite");
    ASSERT_TRUE(lib);
    std::string error;
    PatchLibrary::Added a, b;
    ASSERT_NO_FATAL_FAILURE(add_a11_a12(*lib, "f", a, b));
    ASSERT_TRUE(lib->bank_new("Live '87; 50%", error)) << error;
    // Bank names are compared without regard to case, and the message repeats the name as it was
    // asked for, not as it is stored.
    EXPECT_FALSE(lib->bank_new("live '87; 50%", error));
    EXPECT_EQ(error, "a bank \"live '87; 50%\" is in the library already");
    const std::string name = "Live '87; 50%";
    ASSERT_TRUE(lib->bank_put(name, 0, a.id, error)) << error;
    ASSERT_TRUE(lib->bank_put(name, 127, b.id, error)) << error;
    ASSERT_TRUE(lib->bank_move(name, 0, 8, error)) << error;
    // A move never overwrites: B88 holds b, so this is refused and a stays in slot 8 for the swap
    // that follows.
    EXPECT_FALSE(lib->bank_move(name, 8, 127, error));
    EXPECT_EQ(error, "bank \"Live '87; 50%\": B88 holds a patch (swap them, or clear it first)");
    // Before this, a is in 8 and b in 127. The swap exchanges them, and the next one moves a from
    // 127 to the empty 64, leaving 127 empty. Hence b in 8 and a in 64 below.
    ASSERT_TRUE(lib->bank_swap(name, 8, 127, error)) << error;
    ASSERT_TRUE(lib->bank_swap(name, 127, 64, error)) << error; // with an empty slot
    EXPECT_FALSE(lib->bank_put(name, 3, 99, error));
    EXPECT_EQ(error, "no patch 99 in the library");
    EXPECT_FALSE(lib->bank_put("nope", 3, a.id, error));
    EXPECT_EQ(error, "no bank \"nope\" in the library");
    LibraryBank info;
    BankSlots slots;
    ASSERT_TRUE(lib->bank(name, info, slots, error)) << error;
    EXPECT_EQ(info.count, 2);
    // Value-initialised, so the other slots are empty and the comparison also catches a patch left
    // behind in 0 or 127.
    BankSlots expected{};
    expected[8] = b.id;
    expected[64] = a.id;
    EXPECT_EQ(slots, expected);
    ASSERT_TRUE(lib->bank_clear(name, 8, error)) << error;
    ASSERT_TRUE(lib->bank(name, info, slots, error)) << error;
    EXPECT_EQ(info.count, 1);

    // A bank file's bank is made once under a free name and replaced when imported again.
    BankSlots from_file{};
    from_file[0] = a.id;
    std::string made;
    ASSERT_TRUE(lib->bank_of_file("/x/Live '87; 50%.syx", name, from_file, made, error)) << error;
    // The name belongs to the bank made by hand above, so the file's bank gets a number. On the
    // second import it is found by its source file and keeps that name instead of becoming a third
    // bank.
    EXPECT_EQ(made, name + " 2");
    from_file[1] = b.id;
    ASSERT_TRUE(lib->bank_of_file("/x/Live '87; 50%.syx", name, from_file, made, error)) << error;
    EXPECT_EQ(made, name + " 2");
    ASSERT_TRUE(lib->bank(made, info, slots, error)) << error;
    EXPECT_EQ(slots, from_file);
    std::vector<LibraryBank> all;
    ASSERT_TRUE(lib->banks(all, error));
    EXPECT_EQ(all.size(), 2u);
}

// A bank file's bank follows its file when imported again until the owner
// arranges it; from then on it is the owner's, whichever change made it so.
TEST(PatchLibrary, ABankTheOwnerArrangedIsKeptWhenItsFileComesAgain) {
    // The lambdas capture nothing, so they convert to plain function pointers with one signature.
    // Each must really alter the slots as they stand when it is called: a in 0, b in 1 and x in 2.
    // Only "put" needs the patch id.
    const struct {
        const char* change;
        bool (*arrange)(PatchLibrary&, const std::string&, PatchId, std::string&);
    } changes[] = {
        {"put", [](PatchLibrary& l, const std::string& n, PatchId p,
                   std::string& e) { return l.bank_put(n, 5, p, e); }},
        {"move", [](PatchLibrary& l, const std::string& n, PatchId,
                    std::string& e) { return l.bank_move(n, 0, 9, e); }},
        {"swap", [](PatchLibrary& l, const std::string& n, PatchId,
                    std::string& e) { return l.bank_swap(n, 0, 1, e); }},
        {"clear", [](PatchLibrary& l, const std::string& n, PatchId,
                     std::string& e) { return l.bank_clear(n, 1, e); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        // A fresh library for each change: once a bank is marked as arranged it stays so, and the
        // next kind of change would pass without having marked anything itself.
        test::TempDir dir("tw-lib");
        auto lib = open_rw(dir / "lib.sqlite");
        ASSERT_TRUE(lib);
        std::string error, made;
        PatchLibrary::Added a, b, x;
        ASSERT_NO_FATAL_FAILURE(add_a11_a12(*lib, "s", a, b));
        ASSERT_TRUE(lib->add(body_of(3), slot_place("/t.syx", 0), "t A11", false, x, error));
        BankSlots file{};
        file[0] = a.id;
        file[1] = b.id;
        // Starts as true, so the check for false proves that the call wrote its answer.
        bool kept = true;
        ASSERT_TRUE(lib->bank_of_file("/s.syx", "s", file, made, kept, error)) << error;
        EXPECT_FALSE(kept);
        // Not touched yet: the file's new slots come in.
        file[2] = x.id;
        ASSERT_TRUE(lib->bank_of_file("/s.syx", "s", file, made, kept, error)) << error;
        EXPECT_FALSE(kept);
        // Changes that change nothing leave it its file's.
        ASSERT_TRUE(lib->bank_put("s", 0, a.id, error)) << error;
        ASSERT_TRUE(lib->bank_swap("s", 20, 21, error)) << error;
        ASSERT_TRUE(lib->bank_clear("s", 22, error)) << error;
        ASSERT_TRUE(lib->bank_move("s", 0, 0, error)) << error;
        ASSERT_TRUE(lib->bank_of_file("/s.syx", "s", file, made, kept, error)) << error;
        EXPECT_FALSE(kept);
        ASSERT_TRUE(c.arrange(*lib, "s", x.id, error)) << error;
        LibraryBank info;
        BankSlots arranged;
        ASSERT_TRUE(lib->bank("s", info, arranged, error)) << error;
        // Guards the test itself: if the change had left the slots as the file has them, keeping
        // the bank and replacing it could not be told apart.
        ASSERT_NE(arranged, file);
        BankSlots again{};
        // Differs from both the file's earlier slots and each arranged version, so the comparison
        // at the end shows whether the import wrote anything.
        again[0] = b.id;
        ASSERT_TRUE(lib->bank_of_file("/s.syx", "s", again, made, kept, error)) << error;
        EXPECT_TRUE(kept);
        EXPECT_EQ(made, "s");
        BankSlots now;
        ASSERT_TRUE(lib->bank("s", info, now, error)) << error;
        EXPECT_EQ(now, arranged);
    }
}

// A bank is tied to its file by the source it records, not by its name. A copy therefore loses the
// tie, a rename keeps it, and deleting a bank removes the arrangement but none of the patches in
// it.
TEST(PatchLibrary, BanksAreCopiedRenamedAndDeletedWithoutTheirPatches) {
    test::TempDir dir("tw-lib");
    auto lib = open_rw(dir / "lib.sqlite");
    ASSERT_TRUE(lib);
    std::string error, made;
    PatchLibrary::Added a, b;
    ASSERT_NO_FATAL_FAILURE(add_a11_a12(*lib, "s", a, b));
    BankSlots file{};
    file[0] = a.id;
    file[1] = b.id;
    ASSERT_TRUE(lib->bank_of_file("/s.syx", "s", file, made, error)) << error;
    ASSERT_TRUE(lib->bank_new("other", error)) << error;

    // A copy is made here: the file's next import neither finds nor changes it.
    ASSERT_TRUE(lib->bank_copy("s", "live", error)) << error;
    LibraryBank info;
    BankSlots slots;
    ASSERT_TRUE(lib->bank("live", info, slots, error)) << error;
    EXPECT_EQ(slots, file);
    EXPECT_EQ(info.source_file, "");
    // Different slots for the same file, so that a copy still tied to it would be seen to change.
    BankSlots changed{};
    changed[3] = b.id;
    ASSERT_TRUE(lib->bank_of_file("/s.syx", "s", changed, made, error)) << error;
    EXPECT_EQ(made, "s");
    ASSERT_TRUE(lib->bank("live", info, slots, error)) << error;
    EXPECT_EQ(slots, file);

    // A renamed file bank is still its file's.
    ASSERT_TRUE(lib->bank_rename("s", "Studio 1986", error)) << error;
    ASSERT_TRUE(lib->bank_of_file("/s.syx", "s", file, made, error)) << error;
    EXPECT_EQ(made, "Studio 1986");
    ASSERT_TRUE(lib->bank_rename("Studio 1986", "studio 1986", error))
        << error; // its own name in other case

    // A plain reference for the lambdas below to capture. They capture, so the table holds
    // std::function rather than function pointers.
    PatchLibrary& l = *lib;
    const struct {
        const char* what;
        std::function<bool(std::string&)> call;
        const char* error;
    } refused[] = {
        {"copy onto a name taken", [&](std::string& e) { return l.bank_copy("live", "OTHER", e); },
         "a bank \"OTHER\" is in the library already"},
        {"rename onto a name taken",
         [&](std::string& e) { return l.bank_rename("live", "other", e); },
         "a bank \"other\" is in the library already"},
        {"copy of no bank", [&](std::string& e) { return l.bank_copy("nope", "x", e); },
         "no bank \"nope\" in the library"},
        {"rename to no name", [&](std::string& e) { return l.bank_rename("live", "", e); },
         "\"\": a bank's name is 1 to 64 characters of UTF-8 text"},
        {"delete of no bank", [&](std::string& e) { return l.bank_delete("nope", e); },
         "no bank \"nope\" in the library"},
    };
    for (const auto& r : refused) {
        std::string e;
        // None of the refused calls may have changed "live", which is checked once after the loop.
        EXPECT_FALSE(r.call(e)) << r.what;
        EXPECT_EQ(e, r.error) << r.what;
    }
    ASSERT_TRUE(lib->bank("live", info, slots, error)) << error;
    EXPECT_EQ(slots, file); // as it was

    std::int64_t before = 0, after = 0;
    ASSERT_TRUE(lib->count(before, error));
    ASSERT_TRUE(lib->bank_delete("studio 1986", error)) << error;
    ASSERT_TRUE(lib->count(after, error));
    EXPECT_EQ(after, before); // its patches stay
    EXPECT_FALSE(lib->bank("studio 1986", info, slots, error));
    std::vector<LibraryBank> all;
    ASSERT_TRUE(lib->banks(all, error));
    ASSERT_EQ(all.size(), 2u);
    // "live" was made after "other" but is listed first: the list goes by name, not by the order
    // of making.
    EXPECT_EQ(all[0].name, "live");
    EXPECT_EQ(all[1].name, "other");
}

// A filled slot is replaced only when asked; what stood there is said.
TEST(PatchLibrary, PutRefusesAFilledSlotUnlessAskedToReplace) {
    test::TempDir dir("tw-lib");
    auto lib = open_rw(dir / "lib.sqlite");
    ASSERT_TRUE(lib);
    std::string error;
    PatchLibrary::Added a, b;
    ASSERT_NO_FATAL_FAILURE(add_a11_a12(*lib, "s", a, b));
    ASSERT_TRUE(lib->bank_new("b", error));
    // Starts with a value, so that the empty result below can only come from the call resetting
    // it.
    std::optional<PatchId> was = 7;
    ASSERT_TRUE(lib->bank_put("b", 0, a.id, false, was, error)) << error;
    EXPECT_FALSE(was);
    ASSERT_TRUE(lib->bank_put("b", 0, a.id, false, was, error)) << error; // the same patch again
    EXPECT_EQ(was, a.id);
    // Refused because a different patch is there; putting the same one again was accepted just
    // above without asking to replace. The slot keeps a, as the next call's answer shows.
    EXPECT_FALSE(lib->bank_put("b", 0, b.id, false, was, error));
    EXPECT_EQ(error, "bank \"b\": A11 holds patch " + std::to_string(a.id) +
                         " (--replace puts the new one there instead)");
    ASSERT_TRUE(lib->bank_put("b", 0, b.id, true, was, error)) << error;
    EXPECT_EQ(was, a.id);
    ASSERT_TRUE(lib->bank_clear("b", 0, was, error)) << error;
    EXPECT_EQ(was, b.id);
    // Clearing an empty slot succeeds and reports that nothing was there.
    ASSERT_TRUE(lib->bank_clear("b", 0, was, error)) << error;
    EXPECT_FALSE(was);
}

// A library of the first version (before banks were marked as arranged) is
// taken up in place by the first program that opens it for writing, its
// patches and banks as they were; opened for reading it is read as it is.
TEST(PatchLibrary, ALibraryOfTheFirstVersionIsTakenUpInPlace) {
    test::TempDir dir("tw-lib");
    const std::string path = dir / "lib.sqlite";
    std::string error, made;
    PatchId id = 0;
    {
        // This block ends before any SQL is run, so the library is closed when its tables are
        // altered from outside.
        auto lib = open_rw(path);
        ASSERT_TRUE(lib);
        PatchLibrary::Added a;
        ASSERT_TRUE(lib->add(body_of(1), slot_place("/s.syx", 0), "s A11", false, a, error));
        BankSlots file{};
        file[0] = a.id;
        ASSERT_TRUE(lib->bank_of_file("/s.syx", "s", file, made, error)) << error;
        id = a.id;
    }
    // Runs SQL on a connection of its own, opened and closed in each call, so it sees what is
    // really in the file. Each value is followed by a space, which is why a single 1 comes back as
    // "1 " and a row of two as "s 0 ".
    auto sql = [&](const char* q) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        std::string got;
        char* e = nullptr;
        EXPECT_EQ(sqlite3_exec(
                      db, q,
                      [](void* out, int n, char** v, char**) {
                          for (int k = 0; k < n; ++k)
                              *static_cast<std::string*>(out) +=
                                  (v[k] ? v[k] : "NULL") + std::string(" ");
                          return 0;
                      },
                      &got, &e),
                  SQLITE_OK)
            << (e ? e : "");
        sqlite3_free(e);
        sqlite3_close(db);
        return got;
    };
    // The tables as the first version made them.
    sql("DROP TABLE patch_ids; DROP INDEX bank_of_source; ALTER TABLE bank DROP COLUMN arranged; "
        "DROP TABLE lineage; "
        "PRAGMA user_version = 1");
    // Confirms the step back took effect; otherwise the opens below would test a library that is
    // already up to date.
    ASSERT_EQ(sql("PRAGMA user_version"), "1 ");
    {
        auto lib = PatchLibrary::open(path, PatchLibrary::Access::read_only, error);
        ASSERT_TRUE(lib) << error;
        LibraryBank info;
        BankSlots slots;
        ASSERT_TRUE(lib->bank("s", info, slots, error)) << error;
        EXPECT_EQ(slots[0], id);
    }
    // Reading must not have taken the library up: the version is still the one set by hand.
    EXPECT_EQ(sql("PRAGMA user_version"), "1 ");
    {
        auto lib = open_rw(path);
        ASSERT_TRUE(lib);
        EXPECT_EQ(sql("PRAGMA user_version"), "4 ");
        // A bank from before the mark existed counts as not arranged, so it goes on following its
        // file until the owner changes it.
        EXPECT_EQ(sql("SELECT name, arranged FROM bank"), "s 0 ");
        ASSERT_TRUE(lib->bank_clear("s", 0, error)) << error;
        BankSlots file{};
        file[0] = id;
        // Starts as false because true is expected. The import would put the patch back in slot 0,
        // but the clear above made the bank the owner's.
        bool kept = false;
        ASSERT_TRUE(lib->bank_of_file("/s.syx", "s", file, made, kept, error)) << error;
        EXPECT_TRUE(kept);
    }
    EXPECT_EQ(sql("SELECT name, arranged FROM bank"), "s 1 ");
    EXPECT_EQ(sql("PRAGMA integrity_check"), "ok ");
}

// Deleting takes the patch with all it has: searches by words, tags,
// conditions and likeness no longer find it; a patch in a library bank stays
// unless its slots go too; another patch in the same body row is untouched.
TEST(PatchLibrary, DeleteTakesThePatchWithItsPlacesAndKeepsOneThatStandsInABank) {
    test::TempDir dir("tw-lib");
    auto lib = open_rw(dir / "lib.sqlite");
    ASSERT_TRUE(lib);
    std::string error;
    PatchLibrary::Added a, b, c;
    ASSERT_TRUE(lib->add(body_of(1), slot_place("/f.syx", 0), "Brass one", false, a, error));
    // The same bytes again, so a keeps its id and gains a second place. Both places must go with
    // it when it is deleted.
    ASSERT_TRUE(lib->add(body_of(1), slot_place("/g.syx", 3), "g A14", false, a, error));
    ASSERT_TRUE(lib->add(body_of(2), slot_place("/f.syx", 1), "Brass two", false, b, error));
    ASSERT_TRUE(lib->add(body_of(3), slot_place("/f.syx", 2), "Brass three", false, c, error));
    ASSERT_TRUE(lib->add_tags(a.id, {"80s"}, error)) << error;
    ASSERT_TRUE(lib->set_note(a.id, "warm", error)) << error;
    ASSERT_TRUE(lib->bank_new("Live", error));
    ASSERT_TRUE(lib->bank_new("Studio", error));
    ASSERT_TRUE(lib->bank_put("Live", 1, b.id, error));
    ASSERT_TRUE(lib->bank_put("Studio", 127, b.id, error));

    // The false means that a patch standing in a bank is to be refused; a stands in none, so it
    // goes.
    ASSERT_TRUE(lib->remove(a.id, false, error)) << error;
    LibraryPatch p;
    EXPECT_FALSE(lib->get(a.id, p, error));
    EXPECT_EQ(error, "no patch " + std::to_string(a.id) + " in the library");
    EXPECT_FALSE(lib->remove(a.id, false, error));

    struct Search {
        const char* what;
        PatchQuery q;
    };
    // Each of the four queries would find a if it were still there. The condition asks for the
    // first slider below 5, and the three patches have 1, 2 and 3, so b and c may be found while a
    // must not be.
    PatchQuery words, tags, where, like;
    words.words = {"brass"};
    tags.tags = {"80s"};
    where.where = {ParameterCondition{0, ParameterCondition::lt, 5}};
    like.like = body_of(1);
    const Search searches[] = {
        {"words", words}, {"tag", tags}, {"condition", where}, {"likeness", like}};
    for (const Search& s : searches) {
        SCOPED_TRACE(s.what);
        std::vector<LibraryPatch> found;
        ASSERT_TRUE(lib->find(s.q, found, error)) << error;
        for (const LibraryPatch& f : found)
            EXPECT_NE(f.id, a.id);
    }
    std::vector<LibraryPatch> found;
    ASSERT_TRUE(lib->find(like, found, error));
    ASSERT_EQ(found.size(), 2u); // the others of its body row are still there
    // b is nearest now: it lies 16 from body_of(1) and c lies 32.
    EXPECT_EQ(found[0].id, b.id);

    // The same 18 bytes again are a new patch, with none of the old places.
    PatchLibrary::Added again;
    ASSERT_TRUE(lib->add(body_of(1), slot_place("/h.syx", 9), "h A22", false, again, error));
    EXPECT_TRUE(again.is_new);
    ASSERT_TRUE(lib->get(again.id, p, error));
    EXPECT_EQ(p.places, 1);
    EXPECT_TRUE(p.tags.empty());
    EXPECT_EQ(p.note, "");

    // Both banks are listed here, while the refusal below names just the first of them with its
    // slot.
    std::vector<PatchLibrary::BankPlace> held;
    ASSERT_TRUE(lib->banks_holding(b.id, held, error));
    ASSERT_EQ(held.size(), 2u);
    EXPECT_FALSE(lib->remove(b.id, false, error));
    EXPECT_EQ(error, "patch " + std::to_string(b.id) + " stands in bank Live (A12)");
    // The refused removal must leave the patch whole. With true, the next call empties its slots
    // in the banks and then deletes it.
    ASSERT_TRUE(lib->get(b.id, p, error)) << error;
    ASSERT_TRUE(lib->remove(b.id, true, error)) << error;
    LibraryBank info;
    BankSlots slots;
    ASSERT_TRUE(lib->bank("Live", info, slots, error));
    EXPECT_EQ(info.count, 0);
    ASSERT_TRUE(lib->get(c.id, p, error)) << error;
    EXPECT_EQ(p.name, "Brass three");
}

// Programs that start at once on a library that is not there yet (the editor
// and an import, several editors of a test run) each open it, keep a patch
// and end; the library is whole afterwards and holds every patch. An open
// that is turned away must never take SQLite's shared index or log from
// under a program that has the library open: that damages the library.
TEST(PatchLibrary, ProgramsStartingAtOnceOnANewLibraryLeaveItWhole) {
    // Each round starts on a file that doesn't exist, because the programs compete in creating the
    // library. Once it is there that moment is past, so the test repeats with new files rather
    // than more programs on one.
    constexpr int ROUNDS = 12;
    constexpr int PROGRAMS = 8;
    test::TempDir dir("tw-lib");
    for (int round = 0; round < ROUNDS; ++round) {
        const std::string path = dir / ("lib" + std::to_string(round) + ".sqlite");
        std::vector<pid_t> kids;
        for (int k = 0; k < PROGRAMS; ++k) {
            // The parent has no library open here: the one at the end of a round is closed when
            // the loop body ends. That must stay so, since a SQLite connection must not be carried
            // across a fork.
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                std::string error;
                auto lib = PatchLibrary::open(path, PatchLibrary::Access::read_write, error);
                PatchLibrary::Added added;
                // The bodies start at 0, 5, 10 and so on up to 35, so all are different and each
                // program adds a patch of its own. Equal bytes would merge into one patch and
                // spoil the count.
                bool ok = lib && lib->add(body_of(std::uint8_t(k * 5)), slot_place("/x/b.syx", k),
                                          "p", false, added, error);
                if (!ok) std::fprintf(stderr, "program %d: %s\n", k, error.c_str());
                // _exit ends the child on the spot. It must not return into the test, where it
                // would fork children of its own and delete the shared folder through dir. It also
                // skips the destructor of lib, so the program ends with its library still open.
                _exit(ok ? 0 : 1);
            }
            kids.push_back(pid);
        }
        int failed = 0;
        // All children are waited for before the file is examined. One that was killed by a signal
        // counts as failed too, not just one that reports an error.
        for (pid_t pid : kids) {
            int st = 0;
            waitpid(pid, &st, 0);
            failed += !(WIFEXITED(st) && WEXITSTATUS(st) == 0);
        }
        EXPECT_EQ(failed, 0) << "round " << round;
        EXPECT_EQ(test::integrity_check(path), "ok") << "round " << round;
        std::string error;
        auto lib = PatchLibrary::open(path, PatchLibrary::Access::read_only, error);
        ASSERT_TRUE(lib) << "round " << round << ": " << error;
        std::int64_t n = 0;
        ASSERT_TRUE(lib->count(n, error)) << error;
        EXPECT_EQ(n, PROGRAMS) << "round " << round;
    }
}

} // namespace
} // namespace tw
