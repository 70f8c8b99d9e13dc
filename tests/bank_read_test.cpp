// The bank file reader and writer on a table of good and bad files, the
// patch dumps picked out of a live MIDI stream, and the bank kept on disk
// while dumps come in.
#include "bank/bank.h"
#include "bank/bank_keeper.h"
#include "bank/dump_stream.h"
#include "platform/safe_write.h"
#include "tests/support/e2e_process.h"
#include "tests/support/patch_files.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace tw {
namespace {

using test::Bytes;

PatchBody body_of(int base) {
    PatchBody b{};
    for (std::size_t k = 0; k < b.size(); ++k)
        b[k] = std::uint8_t((base + k) & 0x7F);
    return b;
}

// A patch dump of `slot` (type 0x30), or a patch send on channel 1 (0x31,
// patch number 0), of body_of(base): written out here, not made by the
// bank's own message functions, so that a wrong byte of theirs shows.
Bytes dump(int slot, int base, std::uint8_t type = 0x30) {
    Bytes b = {0xF0, 0x41, type, 0x00, std::uint8_t(type == 0x30 ? slot : 0)};
    for (std::uint8_t v : body_of(base))
        b.push_back(v);
    b.push_back(0xF7);
    return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes with(Bytes b, std::size_t at, std::uint8_t v) {
    b[at] = v;
    return b;
}

Bytes cut(Bytes b, std::size_t n) {
    b.resize(n);
    return b;
}

Bytes rest(Bytes b, std::size_t from) {
    return Bytes(b.begin() + std::ptrdiff_t(from), b.end());
}

Bytes whole_bank() {
    Bytes all;
    for (int s = 0; s < BANK_SLOTS; ++s) {
        Bytes d = dump(s, s);
        all.insert(all.end(), d.begin(), d.end());
    }
    return all;
}

const Bytes other_maker = {0xF0, 0x43, 0x10, 0x01, 0x02, 0xF7};            // another maker's
const Bytes parameter_change = {0xF0, 0x41, 0x32, 0x00, 0x05, 0x40, 0xF7}; // Roland, not a patch

struct FileCase {
    const char* what;
    Bytes bytes;
    std::vector<std::pair<int, int>> slots; // slot, base of its body
    std::size_t skipped;
    std::string error; // "" for a good file; else the beginning of the error
};

const std::vector<FileCase> file_cases = {
    {"an empty file is an empty bank", {}, {}, 0, ""},
    {"a patch file is slot A11", test::patch_file(10, 0x12, 0x08), {}, 0, ""},
    {"dumps in any order take their slots",
     cat({dump(64, 1), dump(0, 2), dump(127, 3)}),
     {{0, 2}, {64, 1}, {127, 3}},
     0,
     ""},
    {"other System Exclusive between the dumps is skipped",
     cat({other_maker, dump(5, 7), parameter_change, dump(6, 8)}),
     {{5, 7}, {6, 8}},
     2,
     ""},
    {"patch sends of a file without slots take slots in file order",
     cat({dump(0, 1, 0x31), dump(0, 2, 0x31), dump(0, 3, 0x31)}),
     {{0, 1}, {1, 2}, {2, 3}},
     0,
     ""},
    {"patch sends take the slots no dump names",
     cat({dump(0, 1, 0x31), dump(0, 9), dump(0, 2, 0x31)}),
     {{0, 9}, {1, 1}, {2, 2}},
     0,
     ""},
    {"a dump cut short by the end of the file",
     cat({dump(0, 1), cut(dump(1, 2), 20)}),
     {},
     0,
     "byte 24: the patch dump is cut short (20 of 24 bytes, then the end of the file)"},
    {"a dump cut short by the next dump",
     cat({cut(dump(0, 1), 10), dump(1, 2)}),
     {},
     0,
     "byte 0: the patch dump is cut short (10 of 24 bytes, then a new message)"},
    {"a dump without its F7 before the next",
     cat({cut(dump(0, 1), 23), dump(1, 2)}),
     {},
     0,
     "byte 0: the patch dump lacks its F7 (byte 23 is 0xF0)"},
    {"a dump whose F7 is a data byte",
     cat({with(dump(3, 1), 23, 0x11), dump(4, 2)}),
     {},
     0,
     "byte 0: the patch dump lacks its F7 (byte 23 is 0x11)"},
    {"a dump with a byte of 0x80 or more",
     cat({dump(0, 1), with(dump(1, 2), 9, 0x85)}),
     {},
     0,
     "byte 24: the patch dump has a data byte of 0x85 at byte 33"},
    {"a send cut short", cut(dump(0, 1, 0x31), 5), {}, 0, "byte 0: the patch send is cut short"},
    {"two dumps for one slot",
     cat({dump(9, 1), dump(9, 2)}),
     {},
     0,
     "byte 24: a second patch dump for A22 (the first is at byte 0)"},
    {"bytes outside any message",
     cat({dump(0, 1), {0x43, 0x10}}),
     {},
     0,
     "byte 24: 0x43 is not part of a System Exclusive message"},
    {"a text file", {'J', 'U', 'N', 'O'}, {}, 0, "byte 0: 0x4A is not part"},
    {"another maker's message without its F7",
     cat({dump(0, 1), cut(other_maker, 4)}),
     {},
     0,
     "byte 24: a System Exclusive message runs to the end of the file without its F7"},
    {"a patch send with every slot taken",
     cat({whole_bank(), dump(0, 1, 0x31)}),
     {},
     0,
     "byte 3072: a patch send with no free slot left for it"},
};

TEST(BankRead, GoodAndBadFiles) {
    for (const FileCase& c : file_cases) {
        SCOPED_TRACE(c.what);
        BankRead r = read_bank(c.bytes.data(), c.bytes.size());
        if (!c.error.empty()) {
            EXPECT_EQ(r.error.substr(0, c.error.size()), c.error) << r.error;
            EXPECT_EQ(r.bank.count(), 0); // nothing of a bad file is kept
            continue;
        }
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.skipped.size(), c.skipped);
        if (std::string(c.what).find("patch file") != std::string::npos) {
            ASSERT_TRUE(r.bank.slot[0]);
            EXPECT_EQ(r.bank.count(), 1);
            continue;
        }
        EXPECT_EQ(r.bank.count(), int(c.slots.size()));
        for (auto [slot, base] : c.slots) {
            ASSERT_TRUE(r.bank.slot[slot]) << slot_name(slot);
            EXPECT_EQ(*r.bank.slot[slot], body_of(base)) << slot_name(slot);
        }
    }
}

TEST(BankRead, SkippedMessagesAreNamedInOneLine) {
    Bytes b = cat({other_maker, dump(5, 7), parameter_change});
    BankRead r = read_bank(b.data(), b.size());
    EXPECT_EQ(skipped_line("x.syx", r),
              "x.syx: skipped 2 other System Exclusive messages: "
              "byte 0 (maker 0x43, 6 bytes), byte 30 (maker 0x41, 7 bytes)");
}

TEST(BankWrite, SlotOrderChannelZeroAndBackUnchanged) {
    Bytes all = whole_bank();
    BankRead r = read_bank(all.data(), all.size());
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(bank_bytes(r.bank), all);
    // Dumps on another channel and out of order are written in slot order, channel byte 0.
    Bytes odd = cat({with(dump(2, 5), 3, 0x0F), dump(1, 4)});
    BankRead o = read_bank(odd.data(), odd.size());
    EXPECT_EQ(bank_bytes(o.bank), cat({dump(1, 4), dump(2, 5)}));
}

TEST(BankFile, LoadSaveAndAFailedWriteLeavesTheOldFile) {
    test::TempDir dir("tw-bank");
    const std::string path = dir / "b.syx";
    BankRead r;
    std::string error;
    EXPECT_FALSE(load_bank(path, r, error));
    EXPECT_NE(error.find("cannot read " + path), std::string::npos) << error;
    EXPECT_TRUE(load_bank(path, r, error, true));
    EXPECT_EQ(r.bank.count(), 0);

    Bank bank;
    bank.slot[3] = body_of(3);
    ASSERT_TRUE(save_bank(path, bank, error)) << error;
    EXPECT_EQ(test::read_file(path), dump(3, 3));
    bank.slot[4] = body_of(4);
    safe_write_faults.fail_at = SaveStep::flush;
    EXPECT_FALSE(save_bank(path, bank, error));
    safe_write_reset();
    EXPECT_NE(error.find("cannot write " + path), std::string::npos) << error;
    EXPECT_EQ(test::read_file(path), dump(3, 3));
    // A bank with a second name: refused and said why, both names as they were.
    ASSERT_EQ(::link(path.c_str(), (dir / "copy.syx").c_str()), 0);
    EXPECT_FALSE(save_bank(path, bank, error));
    EXPECT_EQ(error, "cannot write " + path +
                         ": it has other hard links, which a new file would leave behind");
    EXPECT_EQ(test::read_file(dir / "copy.syx"), dump(3, 3));
    ::unlink((dir / "copy.syx").c_str());

    test::write_file(dir / "bad.syx", cut(dump(0, 1), 12));
    EXPECT_FALSE(load_bank(dir / "bad.syx", r, error));
    EXPECT_EQ(
        error,
        dir / "bad.syx" +
            ": byte 0: the patch dump is cut short (12 of 24 bytes, then the end of the file)");
}

TEST(BankKeeper, TakesUpAFileAndWritesEveryNewOrChangedSlot) {
    test::TempDir dir("tw-keeper");
    const std::string path = dir / "b.syx";
    test::write_file(path, dump(7, 7));
    BankKeeper k;
    std::string error, skipped;
    ASSERT_TRUE(k.open(path, error, skipped)) << error;
    EXPECT_EQ(k.bank().count(), 1);
    Taken t{};
    ASSERT_TRUE(k.take(0, body_of(1), t, error));
    EXPECT_EQ(t, Taken::added);
    EXPECT_EQ(test::read_file(path), cat({dump(0, 1), dump(7, 7)}));
    ASSERT_TRUE(k.take(7, body_of(7), t, error));
    EXPECT_EQ(t, Taken::unchanged);
    ASSERT_TRUE(k.take(7, body_of(9), t, error));
    EXPECT_EQ(t, Taken::replaced);
    EXPECT_EQ(test::read_file(path), cat({dump(0, 1), dump(7, 9)}));

    safe_write_faults.fail_at = SaveStep::rename;
    EXPECT_FALSE(k.take(8, body_of(8), t, error));
    safe_write_reset();
    EXPECT_EQ(test::read_file(path), cat({dump(0, 1), dump(7, 9)}));
    EXPECT_FALSE(k.bank().slot[8]); // the bank is what the file holds

    test::write_file(dir / "bad.syx", {0xF0, 0x41, 0x30});
    EXPECT_FALSE(k.open(dir / "bad.syx", error, skipped));
}

struct StreamCase {
    const char* what;
    Bytes bytes;
    std::vector<JunoMessage::Kind> kinds; // what came out, in order
    int slot;                             // of the last dump
};

const std::vector<StreamCase> stream_cases = {
    {"a patch button: program change, then the dump",
     cat({{0xC0, 0x05}, dump(5, 1)}),
     {JunoMessage::dump},
     5},
    {"clock and active sensing inside a dump",
     cat({cut(dump(9, 1), 10), {0xF8, 0xFE}, rest(dump(9, 1), 10)}),
     {JunoMessage::dump},
     9},
    {"a dump cut by a note",
     cat({cut(dump(1, 1), 12), {0x90, 0x40, 0x7F}, dump(2, 2)}),
     {JunoMessage::bad, JunoMessage::dump},
     2},
    {"a dump cut by the next dump",
     cat({cut(dump(1, 1), 12), dump(3, 2)}),
     {JunoMessage::bad, JunoMessage::dump},
     3},
    {"a dump of 25 bytes", cat({cut(dump(1, 1), 23), {0x00, 0xF7}}), {JunoMessage::bad}, 0},
    {"MANUAL: a patch send without a slot", dump(0, 1, 0x31), {JunoMessage::send}, 0},
    {"parameter changes and other makers pass by", cat({parameter_change, other_maker}), {}, 0},
};

TEST(DumpStream, PicksOutWholeDumpsAndReportsBrokenOnes) {
    for (const StreamCase& c : stream_cases) {
        SCOPED_TRACE(c.what);
        DumpStream s;
        std::vector<JunoMessage::Kind> got;
        int slot = 0;
        for (std::uint8_t b : c.bytes)
            if (s.feed(b)) {
                got.push_back(s.last().kind);
                if (s.last().kind == JunoMessage::dump) slot = s.last().slot;
            }
        EXPECT_EQ(got, c.kinds);
        EXPECT_EQ(slot, c.slot);
    }
}

TEST(Slots, NamesAndNumbers) {
    const struct {
        const char* name;
        int slot;
    } names[] = {{"A11", 0}, {"A18", 7}, {"A21", 8}, {"A88", 63}, {"B11", 64}, {"b88", 127}};
    for (const auto& n : names) {
        int s = -1;
        EXPECT_TRUE(slot_of(n.name, s)) << n.name;
        EXPECT_EQ(s, n.slot) << n.name;
        EXPECT_EQ(slot_name(n.slot),
                  std::string(n.name).replace(0, 1, 1, char(std::toupper(n.name[0]))));
    }
    int s = 0;
    for (const char* bad : {"A10", "A19", "C11", "A1", "A111", ""})
        EXPECT_FALSE(slot_of(bad, s)) << bad;
}

} // namespace
} // namespace tw
