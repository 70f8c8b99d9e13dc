// A patch's id names it for good: a lib:ID kept in a script, a note or an
// owner's list never comes to name another patch, however the patches
// before and after it are deleted, and a library of the version before is
// taken up in place with everything it held.
#include "patchlib/patch_library.h"
#include "tests/support/library_checks.h"
#include "tests/support/temp_dir.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace tw {
namespace {

// A library made by the program before ids were kept (schema 2), through
// its commands: studio.syx imported (A11..A16, ids 1..6), live.syx (the
// studio's A13 again, and id 7), sent.syx (id 8); 1 named "Brass Section",
// tagged brass and 80s, with the note "from the 1986 tour"; 3 tagged pad;
// 4 noted "needs a softer attack"; 7 named "Bläser"; 2 and 7 favourites;
// the bank studio with A11 and A12 swapped, live with 1 in B88, and the bank
// "Set List" made by hand with 4 in A11 and 1 in B88.
const char* const OLD_LIBRARY = TW_SOURCE_DIR "/tests/reference/library-schema-2.sqlite";

PatchBody body_of(std::uint8_t base) {
    PatchBody b{};
    for (int k = 0; k < 16; ++k)
        b[std::size_t(k)] = std::uint8_t((base + 3 * k) & 0x7F);
    b[16] = 0x51;
    b[17] = 0x18;
    return b;
}

PatchPlace file_place(int slot) {
    PatchPlace p;
    p.kind = PatchPlace::in_slot;
    p.file = "/new.syx";
    p.slot = slot;
    p.time = 1000;
    return p;
}

using test::open_rw;
using test::user_version;

PatchId add(PatchLibrary& lib, const PatchBody& body, int slot) {
    PatchLibrary::Added a;
    std::string error;
    EXPECT_TRUE(lib.add(body, file_place(slot), "new", false, a, error)) << error;
    EXPECT_TRUE(a.is_new);
    return a.id;
}

TEST(PatchIds, AnOlderLibraryIsTakenUpWithEverythingItHeldAndGivesNoDeletedIdAgain) {
    test::TempDir dir("tw-ids");
    const std::string path = dir / "lib.sqlite";
    std::filesystem::copy_file(OLD_LIBRARY, path);
    ASSERT_EQ(user_version(path), 2);
    const std::string before = test::library_rows(path);
    std::string error;
    {
        auto lib = open_rw(path);
        ASSERT_TRUE(lib);
        EXPECT_EQ(test::library_rows(path), before);
        EXPECT_GT(user_version(path), 2);

        // What the rows hold, as the library hands it out.
        std::int64_t n = 0;
        ASSERT_TRUE(lib->count(n, error)) << error;
        EXPECT_EQ(n, 8);
        LibraryPatch p;
        ASSERT_TRUE(lib->get(1, p, error)) << error;
        EXPECT_EQ(p.name, "Brass Section");
        EXPECT_EQ(p.tags, (std::vector<std::string>{"80s", "brass"}));
        EXPECT_EQ(p.note, "from the 1986 tour");
        ASSERT_TRUE(lib->get(3, p, error)) << error;
        EXPECT_EQ(p.sources.size(), 2u);
        ASSERT_TRUE(lib->get(7, p, error)) << error;
        EXPECT_EQ(p.name, "Bläser");
        EXPECT_TRUE(p.favourite);
        PatchQuery q;
        q.words = {"softer"};
        std::vector<LibraryPatch> found;
        ASSERT_TRUE(lib->find(q, found, error)) << error;
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].id, 4);
        LibraryBank info;
        BankSlots slots;
        ASSERT_TRUE(lib->bank("Set List", info, slots, error)) << error;
        EXPECT_EQ(info.count, 2);
        EXPECT_EQ(slots[0], PatchId(4));
        EXPECT_EQ(slots[127], PatchId(1));
        ASSERT_TRUE(lib->bank("studio", info, slots, error)) << error;
        EXPECT_EQ(slots[0], PatchId(2));
        EXPECT_EQ(slots[1], PatchId(1));

        // The newest deleted: its id is not given again, not even to its own bytes.
        LibraryPatch newest;
        ASSERT_TRUE(lib->get(8, newest, error)) << error;
        ASSERT_TRUE(lib->remove(8, true, error)) << error;
        EXPECT_EQ(add(*lib, newest.body, 0), 9);
        EXPECT_FALSE(lib->get(8, p, error));
    }
    // Nor by another program after it, nor after the next newest goes too.
    {
        auto lib = open_rw(path);
        ASSERT_TRUE(lib);
        ASSERT_TRUE(lib->remove(9, true, error)) << error;
        ASSERT_TRUE(lib->remove(7, true, error)) << error;
    }
    {
        auto lib = open_rw(path);
        ASSERT_TRUE(lib);
        EXPECT_EQ(add(*lib, body_of(1), 1), 10);
        LibraryPatch p;
        ASSERT_TRUE(lib->get(1, p, error)) << error;
        EXPECT_EQ(p.name, "Brass Section"); // the ids of the others stay
    }
    EXPECT_EQ(test::integrity_check(path), "ok");
}

// Which patches go before the next is added, and the id it gets: the
// highest any patch ever had, plus one.
struct Deletion {
    const char* what;
    std::vector<PatchId> deleted; // of patches 1..4
    bool rolled_back;             // the deletion undone with its transaction
    PatchId next;
};
const Deletion deletions[] = {
    {"none", {}, false, 5},
    {"the newest", {4}, false, 5},
    {"the newest and the one before", {4, 3}, false, 5},
    {"every patch", {1, 2, 3, 4}, false, 5},
    {"one in the middle", {2}, false, 5},
    {"the newest, rolled back", {4}, true, 5},
};

class PatchIdsAfter : public ::testing::TestWithParam<Deletion> {};

TEST_P(PatchIdsAfter, TheNextPatchGetsAnIdNoPatchHadBefore) {
    const Deletion& c = GetParam();
    test::TempDir dir("tw-ids");
    const std::string path = dir / "lib.sqlite";
    std::string error;
    {
        auto lib = open_rw(path);
        ASSERT_TRUE(lib);
        for (int k = 1; k <= 4; ++k)
            ASSERT_EQ(add(*lib, body_of(std::uint8_t(k)), k), k);
        if (c.rolled_back) {
            ASSERT_TRUE(lib->begin(error)) << error;
        }
        for (PatchId id : c.deleted)
            ASSERT_TRUE(lib->remove(id, true, error)) << error;
        if (c.rolled_back) lib->rollback();
    }
    auto lib = open_rw(path);
    ASSERT_TRUE(lib);
    // Bytes already there take no id; new bytes take the next.
    PatchLibrary::Added a;
    ASSERT_TRUE(lib->add(body_of(1), file_place(1), "again", false, a, error)) << error;
    const bool had_first =
        c.rolled_back || std::find(c.deleted.begin(), c.deleted.end(), 1) == c.deleted.end();
    EXPECT_EQ(a.is_new, !had_first);
    const PatchId first_again = a.id;
    if (had_first) {
        EXPECT_EQ(first_again, 1);
    } else {
        EXPECT_EQ(first_again, c.next);
    }
    EXPECT_EQ(add(*lib, body_of(100), 9), had_first ? c.next : c.next + 1);
}

INSTANTIATE_TEST_SUITE_P(Deletions, PatchIdsAfter, ::testing::ValuesIn(deletions),
                         [](const ::testing::TestParamInfo<Deletion>& info) {
                             return test::case_name(info.param.what);
                         });

} // namespace
} // namespace tw
