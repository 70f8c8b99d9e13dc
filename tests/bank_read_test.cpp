// The bank file reader and writer on a table of good and bad files, the
// patch dumps picked out of a live MIDI stream, the bank kept on disk while
// dumps come in, and the rule for a patch file's name.
#include "bank/bank.h"
#include "bank/bank_keeper.h"
#include "bank/dump_stream.h"
#include "bank/patch_file_name.h"
#include "pc/safe_write.h"
#include "tests/support/e2e_process.h"
#include "tests/support/juno_messages.h"
#include "tests/support/patch_files.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace tw {
namespace {

using test::Bytes;

// Makes a body that differs for every base from 0 to 127, so a patch stored in the wrong slot
// shows. The mask keeps each value a legal MIDI data byte: base 120 gives 120 to 127, then 0 to 9.
PatchBody body_of(int base) {
    PatchBody b{};
    for (std::size_t k = 0; k < b.size(); ++k)
        b[k] = std::uint8_t((base + k) & 0x7F);
    return b;
}

// A patch dump of `slot` (type 0x30), or a patch send on channel 1 (0x31,
// patch number 0), of body_of(base): framed by the tests' own helper, not by
// the bank's message functions, so that a wrong byte of theirs shows.
Bytes dump(int slot, int base, std::uint8_t type = 0x30) {
    return test::patch_message(type, std::uint8_t(type == 0x30 ? slot : 0), body_of(base));
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Works on its own copy, so one dump can be built and spoiled within a table row. `at` must lie
// inside the message, as nothing checks it: with(dump(0, 1), 3, 0x04) is the same dump on channel
// 5.
Bytes with(Bytes b, std::size_t at, std::uint8_t v) {
    b[at] = v;
    return b;
}

// Keeps the first `n` bytes. `n` must not exceed the length, or resize would pad the message with
// zeros instead of shortening it.
Bytes cut(Bytes b, std::size_t n) {
    b.resize(n);
    return b;
}

// The other half of cut(): with the same number for both, cat({cut(b, 10), x, rest(b, 10)}) is `b`
// with `x` put in before its byte 10.
Bytes rest(Bytes b, std::size_t from) {
    return Bytes(b.begin() + std::ptrdiff_t(from), b.end());
}

// All 128 slots in slot order, 128 * 24 = 3072 bytes. A message added behind it therefore starts
// at byte 3072, the offset expected when no slot is free.
Bytes whole_bank() {
    Bytes all;
    for (int s = 0; s < BANK_SLOTS; ++s) {
        Bytes d = dump(s, s);
        all.insert(all.end(), d.begin(), d.end());
    }
    return all;
}

// Both messages must stay above the tables that copy them: objects at namespace scope in one file
// are initialised in the order they are defined, so a table placed earlier would copy an empty
// vector.
const Bytes other_maker = {0xF0, 0x43, 0x10, 0x01, 0x02, 0xF7};            // another maker's
const Bytes parameter_change = {0xF0, 0x41, 0x32, 0x00, 0x05, 0x40, 0xF7}; // Roland, not a patch

struct FileCase {
    const char* what;
    Bytes bytes;
    std::vector<std::pair<int, int>> slots; // slot, base of its body
    std::size_t skipped;
    std::string error; // "" for a good file; else the beginning of the error
};

// Offsets in the errors count from the start of the file. With a whole dump in front, the second
// message starts at byte 24, and a bad byte at its position 9 is reported at byte 33. Where dumps
// and patch sends mix, the dumps get their named slots first: with slot 0 named by the dump in the
// middle, the two sends around it go to slots 1 and 2. Of the two foreign messages in one case
// only the other maker's counts as skipped; the parameter change is not in that number.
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
     1,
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
     "byte 24: 0x43 is not part of any MIDI message"},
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
            // Only the beginning is compared, so a case may give as much of the message as matters
            // to it; the full text is printed when the check fails.
            EXPECT_EQ(r.error.substr(0, c.error.size()), c.error) << r.error;
            EXPECT_EQ(r.bank.count(), 0); // nothing of a bad file is kept
            continue;
        }
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.skipped.size(), c.skipped);
        // The one case that is picked by its description. Its body comes from test::patch_file and
        // not from body_of(), so its slot list is empty and the general check below would expect
        // no patches. Rewording the case so that "patch file" is gone sends it there and fails it.
        if (std::string(c.what).find("patch file") != std::string::npos) {
            ASSERT_TRUE(r.bank.slot[0]);
            EXPECT_EQ(r.bank.count(), 1);
            continue;
        }
        // The count catches patches in slots that the case does not list; the loop looks only at
        // the listed ones.
        EXPECT_EQ(r.bank.count(), int(c.slots.size()));
        for (auto [slot, base] : c.slots) {
            // Must be an ASSERT: the next line dereferences the optional, which is undefined when
            // the slot is empty.
            ASSERT_TRUE(r.bank.slot[slot]) << slot_name(slot);
            EXPECT_EQ(*r.bank.slot[slot], body_of(base)) << slot_name(slot);
        }
    }
}

// What a MIDI recording of the patch buttons pressed holds besides the dumps
// (amidi -r): a program change before every dump, clock and active sensing,
// notes played, the synthesizer's own parameter changes, CR/LF of a text
// transfer. All passed over and counted in one line; what is not a whole
// message stays an error with its offset.
struct RecordingCase {
    const char* what;
    Bytes bytes;
    int slots;        // patches read
    std::string line; // skipped_line("r.syx", ...), or the error when `slots` is -1
};

// A patch dump as the synthesizer sends it for `slot`, every slider at `v`.
Bytes juno_dump(std::uint8_t slot, std::uint8_t v) {
    // The body is sixteen bytes of `v`, then 0x12 and 0x08. The last of them stands at byte 22, so
    // one stray byte inside the dump moves 0x08 to byte 23, where the F7 should be.
    return test::dump_message(slot, v, 0x12, 0x08, true);
}

Bytes many(const Bytes& b, int times) {
    Bytes all;
    for (int k = 0; k < times; ++k)
        all.insert(all.end(), b.begin(), b.end());
    return all;
}

const std::vector<RecordingCase> recording_cases = {
    {"a program change before every dump",
     cat({{0xC0, 0x00}, juno_dump(0, 1), {0xC0, 0x01}, juno_dump(1, 2)}), 2,
     "r.syx: skipped 2 program changes"},
    {"active sensing and clock between dumps and inside one",
     cat({{0xFE}, cut(juno_dump(0, 1), 10), {0xF8, 0xF8}, rest(juno_dump(0, 1), 10), {0xFE}}), 1,
     "r.syx: skipped 4 real-time bytes"},
    {"CR/LF between dumps and at the end",
     cat({juno_dump(0, 1), {0x0D, 0x0A}, juno_dump(1, 2), {0x0A}}), 2,
     "r.syx: skipped 3 CR/LF bytes"},
    {"the synthesizer's parameter changes are counted, not listed",
     cat({many(test::change_message(0x05, 0x40), 46), juno_dump(0, 1)}), 1,
     "r.syx: skipped 46 parameter changes"},
    {"notes with running status, pitch bend and channel pressure",
     cat({{0x90, 0x3C, 0x40, 0x3E, 0x40, 0x3C, 0x00, 0xE0, 0x00, 0x40, 0xD0, 0x10, 0x20},
          juno_dump(0, 1)}),
     1, "r.syx: skipped 6 other channel messages"},
    {"system common messages with their data bytes",
     cat({{0xF2, 0x00, 0x10, 0xF3, 0x01, 0xF6, 0xF1, 0x22}, juno_dump(0, 1)}), 1,
     "r.syx: skipped 4 system common messages"},
    {"all of it in one line, other makers' messages named last",
     cat({{0xF0, 0x43, 0x10, 0x01, 0x02, 0xF7},
          {0xC0, 0x00},
          test::change_message(0x10, 0x31),
          juno_dump(0, 1),
          {0xB0, 0x01, 0x00, 0xF6, 0xFE, 0x0D, 0x0A},
          {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}}),
     1,
     "r.syx: skipped 1 parameter change, 1 program change, 1 other channel message, 1 system "
     "common message, 1 real-time byte, 2 CR/LF bytes, 2 other System Exclusive messages: "
     "byte 0 (maker 0x43, 6 bytes), byte 46 (maker 0x7E, 6 bytes)"},
    {"a bank file with nothing else says nothing", cat({juno_dump(0, 1), juno_dump(1, 2)}), 2, ""},
    {"a data byte after a dump: a System Exclusive message ends running status",
     cat({{0xC0, 0x05}, juno_dump(5, 1), {0x05}}), -1,
     "byte 26: 0x05 is not part of any MIDI message"},
    {"a data byte after a system common message",
     {0x90, 0x3C, 0x40, 0xF6, 0x3C, 0x40},
     -1,
     "byte 4: 0x3C is not part of any MIDI message"},
    {"a program change cut short by a dump", cat({{0xC0}, juno_dump(0, 1)}), -1,
     "byte 0: a MIDI message (status 0xC0) is cut short: 0 of its 1 data bytes, then 0xF0"},
    {"a note under running status cut short by the end",
     {0x90, 0x3C, 0x40, 0x3E},
     -1,
     "byte 3: a MIDI message (status 0x90) is cut short: 1 of its 2 data bytes, then the end of "
     "the file"},
    {"an F7 with no message to end", cat({juno_dump(0, 1), {0xF7}}), -1,
     "byte 24: 0xF7 ends no System Exclusive message"},
    {"a CR/LF inside a dump is no line end: the dump is 25 bytes",
     cat({cut(juno_dump(0, 10), 5), {0x0D}, rest(juno_dump(0, 10), 5)}), -1,
     "byte 0: the patch dump lacks its F7 (byte 23 is 0x08)"},
    {"offsets count the real-time bytes inside a dump",
     cat({cut(juno_dump(0, 1), 3), {0xF8}, rest(with(juno_dump(0, 1), 23, 0x11), 3), {0xF0}}), -1,
     "byte 0: the patch dump lacks its F7 (byte 24 is 0x11)"},
    {"a data byte at the start of a recording begun mid-message",
     cat({{0x40, 0x00}, juno_dump(0, 1)}), -1, "byte 0: 0x40 is not part of any MIDI message"},
};

TEST(BankRead, RecordingsAreReadAndWhatTheyPassOverIsCountedInOneLine) {
    for (const RecordingCase& c : recording_cases) {
        SCOPED_TRACE(c.what);
        BankRead r = read_bank(c.bytes.data(), c.bytes.size());
        if (c.slots < 0) {
            EXPECT_EQ(r.error, c.line);
            EXPECT_EQ(r.bank.count(), 0);
            continue;
        }
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.bank.count(), c.slots);
        EXPECT_EQ(skipped_line("r.syx", r), c.line);
    }
    // The patch of a recorded dump is what the synthesizer sent, whatever stood inside it.
    const RecordingCase& sensed = recording_cases[1];
    BankRead r = read_bank(sensed.bytes.data(), sensed.bytes.size());
    ASSERT_TRUE(r.bank.slot[0]);
    EXPECT_EQ(*r.bank.slot[0],
              (PatchBody{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0x12, 0x08}));
}

// Taking what is whole, as an import reads a file: every whole dump with its
// offset (a slot dumped twice is there twice, the bank holding the last), and
// each damaged part named with its offset; the rest of the file read on.
struct WholeCase {
    const char* what;
    Bytes bytes;
    std::vector<std::pair<std::size_t, int>> dumps; // offset, slot
    std::vector<std::pair<int, int>> bank;          // slot, base of its body
    std::vector<std::string> damaged;
};

Bytes ten_whole() {
    Bytes all;
    for (int s = 0; s < 10; ++s)
        all = cat({all, dump(s, s)});
    return all;
}

std::vector<std::pair<std::size_t, int>> every_24(int n) {
    std::vector<std::pair<std::size_t, int>> out;
    for (int s = 0; s < n; ++s)
        out.push_back({std::size_t(24 * s), s});
    return out;
}

const std::vector<WholeCase> whole_cases = {
    {"ten whole dumps and an eleventh cut by the end of a download",
     cat({ten_whole(), cut(dump(10, 10), 10)}),
     every_24(10),
     {{0, 0}, {9, 9}},
     {"byte 240: the patch dump is cut short (10 of 24 bytes, then the end of the file)"}},
    {"a dump cut by the next one, and the dumps after it",
     cat({dump(0, 0), cut(dump(1, 1), 12), dump(2, 2), dump(3, 3)}),
     {{0, 0}, {36, 2}, {60, 3}},
     {{0, 0}, {2, 2}, {3, 3}},
     {"byte 24: the patch dump is cut short (12 of 24 bytes, then a new message)"}},
    {"a button pressed twice: A11, A12, A11 again",
     cat({{0xC0, 0x00}, dump(0, 1), {0xC0, 0x01}, dump(1, 2), {0xC0, 0x00}, dump(0, 3)}),
     {{2, 0}, {28, 1}, {54, 0}},
     {{0, 3}, {1, 2}},
     {}},
    {"a run of stray bytes is one damaged part",
     cat({dump(0, 0), {0x10, 0x11, 0x12}, dump(1, 1)}),
     {{0, 0}, {27, 1}},
     {{0, 0}, {1, 1}},
     {"byte 24: 0x10 is not part of any MIDI message"}},
    {"a dump of 25 bytes, a lone F7 and a cut note",
     cat({cut(dump(0, 0), 23), {0x00, 0xF7}, {0xF7}, dump(1, 1), {0x90, 0x40}}),
     {{26, 1}},
     {{1, 1}},
     {"byte 0: the patch dump lacks its F7 (byte 23 is 0x00)",
      "byte 25: 0xF7 ends no System Exclusive message",
      "byte 50: a MIDI message (status 0x90) is cut short: 1 of its 2 data bytes, then the end of "
      "the file"}},
    {"nothing whole at all",
     cut(dump(0, 0), 10),
     {},
     {},
     {"byte 0: the patch dump is cut short (10 of 24 bytes, then the end of the file)"}},
};

TEST(BankRead, TakingWhatIsWholeKeepsEveryWholeDumpAndNamesTheRest) {
    BankReading whole;
    whole.whole_dumps = true;
    for (const WholeCase& c : whole_cases) {
        SCOPED_TRACE(c.what);
        BankRead r = read_bank(c.bytes.data(), c.bytes.size(), whole);
        EXPECT_EQ(r.error, "");
        std::vector<std::pair<std::size_t, int>> dumps;
        for (const BankDump& d : r.dumps)
            dumps.push_back({d.offset, d.slot});
        EXPECT_EQ(dumps, c.dumps);
        int filled = 0;
        for (auto [slot, base] : c.bank) {
            ASSERT_TRUE(r.bank.slot[slot]) << slot_name(slot);
            EXPECT_EQ(*r.bank.slot[slot], body_of(base)) << slot_name(slot);
            ++filled;
        }
        if (c.bank.size() == 2 && c.bank[1].first == 9) filled = 10; // A11..A20
        EXPECT_EQ(r.bank.count(), filled);
        EXPECT_EQ(r.damaged, c.damaged);
        // Read strictly, as what writes or sends the file's bank reads it, a
        // file with anything damaged or dumped twice is refused whole.
        BankRead strict = read_bank(c.bytes.data(), c.bytes.size());
        if (!c.damaged.empty() || c.dumps.size() != std::size_t(filled)) {
            EXPECT_NE(strict.error, "");
            EXPECT_EQ(strict.bank.count(), 0);
        }
    }
}

// A Standard MIDI File with each dump in a track of its own, as a session
// recorded into a sequencer keeps them: each dump's offset is the file's,
// the offset of its event's F0, and a damaged one is named there too.
TEST(BankFile, AMidiFileWithADumpInEachTrackGivesTheFilesOffsets) {
    auto track = [](const Bytes& d) {
        Bytes t = {0x00, 0xF0, std::uint8_t(d.size() - 1)};
        t.insert(t.end(), d.begin() + 1, d.end());
        t.insert(t.end(), {0x00, 0xFF, 0x2F, 0x00});
        Bytes out = {'M', 'T', 'r', 'k', 0, 0, 0, std::uint8_t(t.size())};
        return cat({out, t});
    };
    const Bytes header = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 4, 0, 0x60};
    // A11, A12, A11 again, and a dump whose data byte 0x80 cuts it in the fourth track.
    const Bytes file = cat({header, track(dump(0, 1)), track(dump(1, 2)), track(dump(0, 3)),
                            track(with(dump(2, 4), 10, 0x80))});
    test::TempDir dir("tw-mid");
    test::write_file(dir / "s.mid", file);
    BankReading whole;
    whole.whole_dumps = true;
    BankRead r;
    std::string error;
    ASSERT_TRUE(load_bank(dir / "s.mid", r, error, whole)) << error;
    // Each track: 8 bytes of chunk header, then delta 0 and the F0 event.
    const std::size_t track_size = 8 + 3 + 23 + 4;
    std::vector<std::pair<std::size_t, int>> dumps;
    for (const BankDump& d : r.dumps)
        dumps.push_back({d.offset, d.slot});
    EXPECT_EQ(dumps, (std::vector<std::pair<std::size_t, int>>{
                         {14 + 9, 0}, {14 + track_size + 9, 1}, {14 + 2 * track_size + 9, 0}}));
    EXPECT_EQ(file[14 + track_size + 9], 0xF0);
    ASSERT_TRUE(r.bank.slot[0]);
    EXPECT_EQ(*r.bank.slot[0], body_of(3));
    EXPECT_EQ(r.bank.count(), 2);
    const std::size_t fourth = 14 + 3 * track_size + 9;
    // The rest of that dump, its 0x80 read as a note-off, ends at an F7 that
    // ends no message. Bytes after the F0 stand past the event's length byte.
    ASSERT_EQ(r.damaged.size(), 2u) << r.damaged[1];
    EXPECT_EQ(r.damaged[1].substr(0, r.damaged[1].find(':')),
              "byte " + std::to_string(fourth + 2 + 22));
    EXPECT_EQ(r.damaged[0], "byte " + std::to_string(fourth) +
                                ": the patch dump has a data byte of 0x80 at byte " +
                                std::to_string(fourth + 2 + 9)); // past the event's length byte
    // Read strictly, the second A11 is refused at the file's offset.
    EXPECT_FALSE(load_bank(dir / "s.mid", r, error));
    EXPECT_EQ(error, dir / "s.mid" + ": byte " + std::to_string(14 + 2 * track_size + 9) +
                         ": a second patch dump for A11 (the first is at byte 23)");

    // A download cut in its second track: the first track's dump is taken,
    // the cut named with its offset; read strictly, the file is refused.
    const Bytes cut_file = cut(file, 14 + track_size + 20);
    test::write_file(dir / "cut.mid", cut_file);
    ASSERT_TRUE(load_bank(dir / "cut.mid", r, error, whole)) << error;
    ASSERT_EQ(r.dumps.size(), 1u);
    EXPECT_EQ(r.dumps[0].offset, 14u + 9);
    EXPECT_EQ(r.damaged, std::vector<std::string>{"byte " + std::to_string(14 + track_size + 8) +
                                                  ": a chunk runs past the end of the file"});
    EXPECT_FALSE(load_bank(dir / "cut.mid", r, error));
    EXPECT_EQ(error, dir / "cut.mid" + ": byte " + std::to_string(14 + track_size + 8) +
                         ": a chunk runs past the end of the file");
}

// The channel of a bank's dumps, the synthesizer's when it sent them: what
// restore sends on unless told otherwise.
TEST(BankRead, TheChannelEveryDumpCarries) {
    // Byte 3 of a message holds the channel less one, so 0x04 reads as channel 5 and 0x0F as 16. A
    // result of 0 means that no single channel can be named, because the dumps disagree or there
    // are none. Patch sends count for this as dumps do.
    const struct {
        const char* what;
        Bytes bytes;
        int channel;
    } cases[] = {
        {"dumps on channel 5", cat({with(dump(0, 1), 3, 0x04), with(dump(1, 2), 3, 0x04)}), 5},
        {"a bank as written, channel byte 0", cat({dump(0, 1), dump(1, 2)}), 1},
        {"patch sends on channel 16", cat({with(dump(0, 1, 0x31), 3, 0x0F)}), 16},
        {"dumps on two channels name none", cat({dump(0, 1), with(dump(1, 2), 3, 0x02)}), 0},
        {"no dumps at all", other_maker, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BankRead r = read_bank(c.bytes.data(), c.bytes.size());
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.channel, c.channel);
    }
}

TEST(BankWrite, SlotOrderChannelZeroAndBackUnchanged) {
    // Already in slot order with channel byte 0, which is how bank_bytes() writes a bank, so
    // reading and writing must give back the same bytes.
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
    // A missing file is an error by default. With the last argument true, as in the second call,
    // it loads as an empty bank.
    EXPECT_FALSE(load_bank(path, r, error));
    EXPECT_NE(error.find("cannot read " + path), std::string::npos) << error;
    EXPECT_TRUE(load_bank(path, r, error, true));
    EXPECT_EQ(r.bank.count(), 0);

    Bank bank;
    bank.slot[3] = body_of(3);
    ASSERT_TRUE(save_bank(path, bank, error)) << error;
    EXPECT_EQ(test::read_file(path), dump(3, 3));
    bank.slot[4] = body_of(4);
    // The fault is global state that every later save would meet. It is set just before the one
    // save that should fail and reset right after, so that the refusal over the hard link further
    // down comes from the link and not from here.
    safe_write_faults.fail_at = SaveStep::flush;
    EXPECT_FALSE(save_bank(path, bank, error));
    safe_write_reset();
    EXPECT_NE(error.find("cannot write " + path), std::string::npos) << error;
    // Slot 4 was added to the bank in memory but never reached the disk: the file still holds slot
    // 3 alone.
    EXPECT_EQ(test::read_file(path), dump(3, 3));
    // A bank with a second name: refused and said why, both names as they were.
    ASSERT_EQ(::link(path.c_str(), (dir / "copy.syx").c_str()), 0);
    // The error is compared whole, to tell this refusal from any other failure to write.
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

    // A dump on channel 5: every dump of the file then carries it, and a file
    // taken up again keeps it.
    ASSERT_TRUE(k.take(7, body_of(9), t, error, 5));
    EXPECT_EQ(t, Taken::unchanged);
    Bytes on5 = cat({with(dump(0, 1), 3, 0x04), with(dump(7, 9), 3, 0x04)});
    EXPECT_EQ(test::read_file(path), on5);
    BankKeeper again;
    ASSERT_TRUE(again.open(path, error, skipped)) << error;
    EXPECT_EQ(again.channel(), 5);
    ASSERT_TRUE(again.take(1, body_of(2), t, error));
    EXPECT_EQ(test::read_file(path)[3 + 24], 0x04); // the new dump, A12, on channel 5 too

    test::write_file(dir / "bad.syx", {0xF0, 0x41, 0x30});
    EXPECT_FALSE(k.open(dir / "bad.syx", error, skipped));

    // A file with a damaged part or a slot dumped twice holds what a bank
    // written back would drop: refused, and the file left as it is.
    for (const Bytes& holds :
         {cat({dump(0, 1), cut(dump(1, 2), 10)}), cat({dump(0, 1), dump(0, 2)})}) {
        test::write_file(dir / "held.syx", holds);
        BankKeeper held;
        EXPECT_FALSE(held.open(dir / "held.syx", error, skipped));
        EXPECT_NE(error.find("byte 24: "), std::string::npos) << error;
        EXPECT_NE(error.find("; writing the bank would drop what the file holds"),
                  std::string::npos)
            << error;
        EXPECT_EQ(test::read_file(dir / "held.syx"), holds);
    }
}

struct StreamCase {
    const char* what;
    Bytes bytes;
    std::vector<JunoMessage::Kind> kinds; // what came out, in order
    int slot;                             // of the last dump
};

// A status byte that breaks a dump yields one `bad`, and the stream must be ready at once for the
// next message: when a dump is cut by another dump, the F0 that ends the first also begins the
// second. In the 25-byte case the F7 comes one byte late, and the whole message gives a single
// `bad`. Cases from which no dump comes out expect slot 0, the value the test starts with.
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
        // A new stream for each case, so that an unfinished message of one cannot run on into the
        // next.
        DumpStream s;
        std::vector<JunoMessage::Kind> got;
        int slot = 0;
        for (std::uint8_t b : c.bytes)
            if (s.feed(b)) {
                // last() is read as soon as feed() returns true, before another byte goes in.
                got.push_back(s.last().kind);
                // Only a dump names a slot; for the other kinds the earlier value is kept.
                if (s.last().kind == JunoMessage::dump) slot = s.last().slot;
            }
        EXPECT_EQ(got, c.kinds);
        EXPECT_EQ(slot, c.slot);
    }
}

// A name is the bank letter, then two digits from 1 to 8, the second counting fastest. A21 is 8 *
// 1 + 0 = 8, A88 is 8 * 7 + 7 = 63, and bank B adds 64.
TEST(Slots, NamesAndNumbers) {
    const struct {
        const char* name;
        int slot;
    } names[] = {{"A11", 0}, {"A18", 7}, {"A21", 8}, {"A88", 63}, {"B11", 64}, {"b88", 127}};
    for (const auto& n : names) {
        int s = -1;
        EXPECT_TRUE(slot_of(n.name, s)) << n.name;
        EXPECT_EQ(s, n.slot) << n.name;
        // slot_name() answers with a capital letter even where slot_of() took a small one: "b88"
        // gives 127, and 127 gives "B88". The replace() raises the first letter of the expected
        // name to match.
        EXPECT_EQ(slot_name(n.slot),
                  std::string(n.name).replace(0, 1, 1, char(std::toupper(n.name[0]))));
    }
    int s = 0;
    // Digits just outside 1 to 8, a bank letter that does not exist, and names too short or too
    // long.
    for (const char* bad : {"A10", "A19", "C11", "A1", "A111", ""})
        EXPECT_FALSE(slot_of(bad, s)) << bad;
}

// What a name says, not what the file is: a folder named x.jno has a patch
// file's name, and the program that reads it says it is a folder.
TEST(PatchFileName, EndsInJnoInAnyCase) {
    const struct {
        const char* name;
        bool patch_file;
    } names[] = {
        {"Strings.jno", true},  {"STRINGS.JNO", true},
        {"brass.Jno", true},    {"banks/A11.jno", true},
        {"x.jno", true},        {"old.bank.jno", true},
        {"Strings.syx", false}, {"Strings.jno.bak", false},
        {"jno", false},         {"Stringsjno", false},
        {".jno", false},        {"banks/.JNO", false},
        {"x.jno/", false},      {"", false},
    };
    for (const auto& n : names)
        EXPECT_EQ(is_patch_file_name(n.name), n.patch_file) << '"' << n.name << '"';
}

} // namespace
} // namespace tw
