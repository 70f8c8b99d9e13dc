// Where the patches made here came from, and a library made before that was
// kept: upgraded in place, everything it held still there.
#include "patchlib/patch_library.h"
#include "tests/support/library_checks.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tw {
namespace {

using test::user_version;

// A library made by the program before lineage was kept (schema 1): seven
// patches imported from studio.syx (six, A11..A16) and Pad.jno; lib:1 named
// "Brass Section" and tagged brass and 80s, lib:3 tagged pad, lib:2 a
// favourite; a bank "Live" with Pad in A11 and Brass Section in B88, and the
// bank "studio" the import made.
const char* const OLD_LIBRARY = TW_SOURCE_DIR "/tests/reference/library-schema-1.sqlite";

PatchBody hex_body(const char* hex) {
    PatchBody b{};
    for (std::size_t k = 0; k < b.size(); ++k)
        b[k] = std::uint8_t(std::stoi(std::string(hex + 2 * k, 2), nullptr, 16));
    return b;
}

struct OldPatch {
    PatchId id;
    const char* name;
    std::vector<std::string> tags;
    bool favourite;
    const char* body;
    const char* file;
    int slot; // -1: at offset 0
};
const OldPatch old_patches[] = {
    {1,
     "Brass Section",
     {"80s", "brass"},
     false,
     "00070E151C232A31383F464D545B62693905",
     "/tmp/fx/studio.syx",
     0},
    {2, "studio A12", {}, true, "11181F262D343B424950575E656C737A5218", "/tmp/fx/studio.syx", 1},
    {3,
     "studio A13",
     {"pad"},
     false,
     "222930373E454C535A61686F767D040B2400",
     "/tmp/fx/studio.syx",
     2},
    {4, "studio A14", {}, false, "333A41484F565D646B727900070E151C611B", "/tmp/fx/studio.syx", 3},
    {5, "studio A15", {}, false, "444B525960676E757C030A11181F262D0A02", "/tmp/fx/studio.syx", 4},
    {6, "studio A16", {}, false, "555C636A71787F060D141B222930373E310C", "/tmp/fx/studio.syx", 5},
    {7, "Pad", {}, false, "64615E5B5855524F4C494643403D3A375110", "/tmp/fx/Pad.jno", -1},
};

// Everything the old library held, as it held it.
void expect_old_contents(PatchLibrary& lib) {
    std::string error;
    std::int64_t n = 0;
    ASSERT_TRUE(lib.count(n, error)) << error;
    EXPECT_EQ(n, 7);
    for (const OldPatch& o : old_patches) {
        SCOPED_TRACE(o.name);
        LibraryPatch p;
        ASSERT_TRUE(lib.get(o.id, p, error)) << error;
        EXPECT_EQ(p.name, o.name);
        EXPECT_EQ(p.tags, o.tags);
        EXPECT_EQ(p.favourite, o.favourite);
        EXPECT_EQ(p.body, hex_body(o.body));
        ASSERT_EQ(p.sources.size(), 1u);
        EXPECT_EQ(p.sources[0].file, o.file);
        EXPECT_EQ(p.sources[0].kind, o.slot < 0 ? PatchPlace::at_offset : PatchPlace::in_slot);
        if (o.slot >= 0) {
            EXPECT_EQ(p.sources[0].slot, o.slot);
        }
        EXPECT_FALSE(p.lineage);
    }
    // Found by words, by tag, by parameters (the body rows) and by likeness.
    std::vector<LibraryPatch> found;
    PatchQuery words;
    words.words = {"bra"};
    ASSERT_TRUE(lib.find(words, found, error)) << error;
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, 1);
    PatchQuery tag;
    tag.tags = {"pad"};
    ASSERT_TRUE(lib.find(tag, found, error)) << error;
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, 3);
    PatchQuery like;
    like.like = hex_body(old_patches[6].body);
    like.limit = 1;
    ASSERT_TRUE(lib.find(like, found, error)) << error;
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, 7);

    std::vector<LibraryBank> banks;
    ASSERT_TRUE(lib.banks(banks, error)) << error;
    ASSERT_EQ(banks.size(), 2u);
    LibraryBank bank;
    BankSlots slots;
    ASSERT_TRUE(lib.bank("Live", bank, slots, error)) << error;
    EXPECT_EQ(bank.count, 2);
    EXPECT_EQ(slots[0], PatchId(7));
    EXPECT_EQ(slots[127], PatchId(1));
    ASSERT_TRUE(lib.bank("studio", bank, slots, error)) << error;
    EXPECT_EQ(bank.count, 6);
    EXPECT_EQ(bank.source_file, "/tmp/fx/studio.syx");
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ(slots[std::size_t(s)], PatchId(s + 1)) << s;
}

// Opened for writing, the old library is upgraded in place and keeps every
// patch, place, name, tag, mark and bank; it then keeps lineage, and opens
// again as it is. Opened for reading only, it is read as it was, untouched.
TEST(LibraryUpgrade, AnOlderLibraryIsUpgradedInPlaceKeepingEverything) {
    test::TempDir dir("tw-upgrade");
    const std::string path = dir / "library.sqlite";
    std::filesystem::copy_file(OLD_LIBRARY, path);
    ASSERT_EQ(user_version(path), 1);
    std::string error;
    {
        auto ro = PatchLibrary::open(path, PatchLibrary::Access::read_only, error);
        ASSERT_TRUE(ro) << error;
        expect_old_contents(*ro);
        std::vector<PatchId> up, down;
        EXPECT_TRUE(ro->family(1, up, down, error)) << error;
        EXPECT_TRUE(up.empty() && down.empty());
    }
    EXPECT_EQ(user_version(path), 1) << "reading upgrades nothing";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "upgraded" : "opened again");
        auto lib = PatchLibrary::open(path, PatchLibrary::Access::read_write, error);
        ASSERT_TRUE(lib) << error;
        EXPECT_EQ(user_version(path), 4);
        expect_old_contents(*lib);
    }
    auto lib = PatchLibrary::open(path, PatchLibrary::Access::read_write, error);
    ASSERT_TRUE(lib) << error;
    PatchBody child = hex_body(old_patches[0].body);
    child[5] = 99;
    PatchLibrary::Added made;
    ASSERT_TRUE(lib->add_made(child, "Brass Section v1", {PatchLineage::variation, 1}, made, error))
        << error;
    EXPECT_EQ(made.id, 8);
    LibraryPatch p;
    ASSERT_TRUE(lib->get(8, p, error)) << error;
    ASSERT_TRUE(p.lineage);
    EXPECT_EQ(lineage_text(*p.lineage), "variation of 1");
    EXPECT_EQ(p.places, 0);
}

// A family of patches made from one another: parents kept, the text of
// each kind, ancestors and descendants nearest first, a patch's first
// lineage kept, and no patch its own parent.
TEST(LibraryLineage, ParentsAndFamily) {
    test::TempDir dir("tw-lineage");
    std::string error;
    auto lib = PatchLibrary::open(dir / "lib.sqlite", PatchLibrary::Access::read_write, error);
    ASSERT_TRUE(lib) << error;
    auto body = [](std::uint8_t v) {
        PatchBody b{};
        b.fill(v);
        b[16] = 0x51;
        b[17] = 0x18;
        return b;
    };
    PatchPlace place;
    place.kind = PatchPlace::at_offset;
    place.file = "/x/a.jno";
    PatchLibrary::Added a, b, v, m, x, vv, same;
    ASSERT_TRUE(lib->add(body(10), place, "A", true, a, error)) << error;
    place.file = "/x/b.jno";
    ASSERT_TRUE(lib->add(body(50), place, "B", true, b, error)) << error;
    ASSERT_TRUE(lib->add_made(body(11), "A v1", {PatchLineage::variation, a.id}, v, error))
        << error;
    ASSERT_TRUE(
        lib->add_made(body(30), "A > B 8", {PatchLineage::morph, a.id, b.id, 8, 16}, m, error))
        << error;
    ASSERT_TRUE(lib->add_made(body(40), "A x B", {PatchLineage::cross, v.id, b.id}, x, error))
        << error;
    ASSERT_TRUE(lib->add_made(body(41), "x v", {PatchLineage::variation, x.id}, vv, error))
        << error;
    // Made again, or made to the bytes of a parent: the first lineage stays.
    ASSERT_TRUE(lib->add_made(body(11), "again", {PatchLineage::variation, b.id}, same, error))
        << error;
    EXPECT_EQ(same.id, v.id);
    EXPECT_FALSE(same.is_new);
    ASSERT_TRUE(lib->add_made(body(10), "A itself", {PatchLineage::variation, a.id}, same, error))
        << error;
    EXPECT_EQ(same.id, a.id);

    const struct {
        PatchId id;
        const char* made; // "" for none
        std::vector<PatchId> ancestors, descendants;
    } cases[] = {
        {a.id, "", {}, {v.id, m.id, x.id, vv.id}},
        {b.id, "", {}, {m.id, x.id, vv.id}},
        {v.id, "variation of 1", {a.id}, {x.id, vv.id}},
        {m.id, "morph 1 -> 2, step 8 of 16", {a.id, b.id}, {}},
        {x.id, "cross of 3 and 2", {b.id, v.id, a.id}, {vv.id}},
        {vv.id, "variation of 5", {x.id, b.id, v.id, a.id}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        LibraryPatch p;
        ASSERT_TRUE(lib->get(c.id, p, error)) << error;
        EXPECT_EQ(p.lineage ? lineage_text(*p.lineage) : "", c.made);
        std::vector<PatchId> up, down;
        ASSERT_TRUE(lib->family(c.id, up, down, error)) << error;
        EXPECT_EQ(up, c.ancestors);
        EXPECT_EQ(down, c.descendants);
    }
    std::vector<PatchId> up, down;
    EXPECT_FALSE(lib->family(99, up, down, error));
    EXPECT_EQ(error, "no patch 99 in the library");

    // A parent deleted is no one's parent any more; the children keep how
    // they were made, and a new patch has no family.
    ASSERT_TRUE(lib->remove(vv.id, false, error)) << error;
    ASSERT_TRUE(lib->remove(v.id, false, error)) << error;
    LibraryPatch p;
    ASSERT_TRUE(lib->get(x.id, p, error)) << error;
    ASSERT_TRUE(p.lineage);
    EXPECT_EQ(lineage_text(*p.lineage), "cross of a patch no longer here and 2");
    ASSERT_TRUE(lib->family(a.id, up, down, error)) << error;
    EXPECT_EQ(down, std::vector<PatchId>{m.id});
    PatchLibrary::Added again_id;
    place.file = "/x/c.jno";
    ASSERT_TRUE(lib->add(body(99), place, "C", true, again_id, error)) << error;
    EXPECT_GT(again_id.id, vv.id) << "a deleted patch's id is not given again";
    ASSERT_TRUE(lib->family(again_id.id, up, down, error)) << error;
    EXPECT_TRUE(up.empty() && down.empty());
    ASSERT_TRUE(lib->get(again_id.id, p, error)) << error;
    EXPECT_FALSE(p.lineage);
}

} // namespace
} // namespace tw
