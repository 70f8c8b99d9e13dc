// Splitting a MIDI byte stream into whole messages.
#include "pc/midi_framer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Collects the messages in the order they complete, copying each one out before the next byte is
// fed. The framer belongs to the caller, so its state after the last byte can still be checked.
std::vector<Bytes> frame(const Bytes& in, MidiFramer& f) {
    std::vector<Bytes> out;
    for (std::uint8_t b : in)
        if (f.feed(b)) out.push_back(f.msg());
    return out;
}

// Builds a SysEx of n bytes in all, counting the 0xF0 and the 0xF7: for n = 1500 the loop adds
// 1498 data bytes. The 0x7F mask keeps them below 0x80, so none reads as a status byte and ends
// the message early. Any n below 2 still gives the two framing bytes.
Bytes long_sysex(std::size_t n) {
    Bytes s{0xF0};
    for (std::size_t k = 1; k + 1 < n; ++k)
        s.push_back(static_cast<std::uint8_t>(k & 0x7F));
    s.push_back(0xF7);
    return s;
}

TEST(MidiFramer, SplitsStreamsIntoWholeMessages) {
    const Bytes big = long_sysex(1500);
    Bytes big_stream = {0xC0, 0x05};
    big_stream.insert(big_stream.end(), big.begin(), big.end());
    // Expected messages stand in order of completion, not of their first byte: in F0 41 F8 30 F7
    // the clock F8 comes out before the SysEx around it, which then holds no trace of it.
    const struct {
        const char* name;
        Bytes in;
        std::vector<Bytes> out;
    } cases[] = {
        {"parameter change",
         {0xF0, 0x41, 0x32, 0x00, 0x05, 0x40, 0xF7},
         {{0xF0, 0x41, 0x32, 0x00, 0x05, 0x40, 0xF7}}},
        {"program change then a dump",
         {0xC0, 0x05, 0xF0, 0x41, 0x30, 0x00, 0x05, 0x11, 0xF7},
         {{0xC0, 0x05}, {0xF0, 0x41, 0x30, 0x00, 0x05, 0x11, 0xF7}}},
        {"running status notes before a SysEx",
         {0x90, 0x3C, 0x40, 0x3E, 0x40, 0x3C, 0x00, 0xF0, 0x41, 0xF7},
         {{0x90, 0x3C, 0x40}, {0x90, 0x3E, 0x40}, {0x90, 0x3C, 0x00}, {0xF0, 0x41, 0xF7}}},
        {"a SysEx cancels running status",
         {0xB0, 0x07, 0x10, 0xF0, 0x41, 0xF7, 0x07, 0x20},
         {{0xB0, 0x07, 0x10}, {0xF0, 0x41, 0xF7}}},
        {"running status survives realtime bytes",
         {0xB0, 0x07, 0xF8, 0x10, 0x07, 0xFE, 0x11},
         {{0xF8}, {0xB0, 0x07, 0x10}, {0xFE}, {0xB0, 0x07, 0x11}}},
        {"timing clock inside a SysEx",
         {0xF0, 0x41, 0xF8, 0x30, 0xF7},
         {{0xF8}, {0xF0, 0x41, 0x30, 0xF7}}},
        {"status byte interrupts an unfinished message", {0x90, 0x3C, 0xC1, 0x02}, {{0xC1, 0x02}}},
        {"status byte interrupts an unfinished SysEx",
         {0xF0, 0x41, 0x30, 0xB0, 0x01, 0x02},
         {{0xB0, 0x01, 0x02}}},
        {"stray data bytes without status dropped",
         {0x10, 0x20, 0xC3, 0x01, 0x02},
         {{0xC3, 0x01}, {0xC3, 0x02}}},
        {"stray end of exclusive dropped", {0xF7, 0x10, 0xD2, 0x7F}, {{0xD2, 0x7F}}},
        {"one-byte and two-byte system commons",
         {0xF6, 0xF1, 0x10, 0xF2, 0x01, 0x02, 0xF3, 0x05},
         {{0xF6}, {0xF1, 0x10}, {0xF2, 0x01, 0x02}, {0xF3, 0x05}}},
        {"pitch bend and channel pressure",
         {0xEF, 0x00, 0x40, 0xDF, 0x33},
         {{0xEF, 0x00, 0x40}, {0xDF, 0x33}}},
        {"empty SysEx", {0xF0, 0xF7}, {{0xF0, 0xF7}}},
        {"a 1500-byte SysEx after a program change", big_stream, {{0xC0, 0x05}, big}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        // A new framer for each case, so no running status or open message carries over from the
        // one before.
        MidiFramer f;
        EXPECT_EQ(frame(t.in, f), t.out);
        // Holds for inputs that end in dropped data too: the 07 20 after a SysEx must not open a
        // message.
        EXPECT_FALSE(f.in_message());
    }
}

TEST(MidiFramer, InMessageWhileIncompleteAndAcrossRealtime) {
    MidiFramer f;
    EXPECT_FALSE(f.in_message());
    EXPECT_FALSE(f.feed(0xF0));
    EXPECT_TRUE(f.in_message());
    EXPECT_FALSE(f.feed(0x41));
    EXPECT_TRUE(f.feed(0xFE)); // active sensing on its own
    EXPECT_EQ(f.msg(), Bytes{0xFE});
    EXPECT_TRUE(f.in_message()); // the SysEx is still open
    EXPECT_TRUE(f.feed(0xF7));
    EXPECT_EQ(f.msg(), (Bytes{0xF0, 0x41, 0xF7}));
    EXPECT_FALSE(f.in_message());

    // Under running status a message is open only once its first data byte came.
    EXPECT_FALSE(f.feed(0x90));
    // A status byte that was actually received opens the message at once, before any data.
    EXPECT_TRUE(f.in_message());
    EXPECT_FALSE(f.feed(0x3C));
    EXPECT_TRUE(f.feed(0x40));
    EXPECT_FALSE(f.in_message());
    EXPECT_FALSE(f.feed(0x3E));
    EXPECT_TRUE(f.in_message());
}

TEST(MidiFramer, ResetForgetsRunningStatusAndTheOpenMessage) {
    MidiFramer f;
    f.feed(0x90);
    f.feed(0x3C);
    f.feed(0x40);
    f.feed(0xF0);
    f.reset();
    EXPECT_FALSE(f.in_message());
    EXPECT_TRUE(f.msg().empty());
    // If 0x90 were still remembered, 3C 40 would complete a note and the second feed would return
    // true.
    EXPECT_FALSE(f.feed(0x3C));
    EXPECT_FALSE(f.feed(0x40));
    // If the SysEx were still open, this 0xF7 would complete it.
    EXPECT_FALSE(f.feed(0xF7));
    EXPECT_FALSE(f.in_message());
}

} // namespace
} // namespace tw
