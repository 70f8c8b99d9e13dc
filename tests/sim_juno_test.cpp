// The synthesizer model: what its buttons, sliders and switches send, and
// what it takes in from MIDI.
#include "sim/juno.h"

#include <gtest/gtest.h>

#include <set>

namespace tw {
namespace {

// Builds the expected bytes by hand, apart from the model's own code: five header bytes, the
// sliders in order, sw1, sw2 and the end byte. With 16 sliders that is 24 bytes, slider k at index
// 5 + k. Tests below change index 1, 2 or 3 to get other messages of the same layout.
MidiBytes dump_of(std::uint8_t channel, std::uint8_t number, const JunoPanel& p) {
    MidiBytes m = {0xF0, 0x41, 0x30, channel, number};
    for (std::uint8_t v : p.slider)
        m.push_back(v);
    m.push_back(p.sw1);
    m.push_back(p.sw2);
    m.push_back(0xF7);
    return m;
}

TEST(JunoModel, PatchButtonSendsProgramChangeThenDump) {
    const struct {
        const char* name;
        int channel;
        int program;
    } cases[] = {{"A11 on channel 1", 0, 0},
                 {"A18 on channel 1", 0, 7},
                 {"B11 on channel 1", 0, 64},
                 {"B88 on channel 16", 15, 127}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Juno juno;
        juno.channel = c.channel;
        MidiBytes got = juno_press_patch(juno, c.program);
        // Channels count from 0 here, so channel 16 is 15 and its status byte is 0xC0 | 15 = 0xCF.
        MidiBytes want = {std::uint8_t(0xC0 | c.channel), std::uint8_t(c.program)};
        MidiBytes dump =
            dump_of(std::uint8_t(c.channel), std::uint8_t(c.program), juno_bank_patch(c.program));
        want.insert(want.end(), dump.begin(), dump.end());
        EXPECT_EQ(got, want);
        // Both sides of the comparison above could be wrong in length together if a field were
        // dropped from the panel; 5 + 16 + 2 + 1 fixes the dump at 24.
        EXPECT_EQ(got.size(), 2u + 24u);
        EXPECT_EQ(juno.patch, c.program);
        EXPECT_EQ(juno.panel, juno_bank_patch(c.program));
    }
}

TEST(JunoModel, SlidersAndSwitchesSendParameterChanges) {
    // In each expected message the last three bytes are parameter number, value and end byte; the
    // fourth is the channel, 0 for a new Juno.
    const struct {
        const char* name;
        bool is_switch;
        int param;
        int value;
        MidiBytes want;
    } cases[] = {
        {"LFO rate, the first slider", false, 0x00, 0, {0xF0, 0x41, 0x32, 0x00, 0x00, 0x00, 0xF7}},
        {"VCF cutoff", false, 0x05, 100, {0xF0, 0x41, 0x32, 0x00, 0x05, 0x64, 0xF7}},
        {"sub level at the top", false, 0x0F, 127, {0xF0, 0x41, 0x32, 0x00, 0x0F, 0x7F, 0xF7}},
        {"a slider value past the top is held at 127",
         false,
         0x05,
         300,
         {0xF0, 0x41, 0x32, 0x00, 0x05, 0x7F, 0xF7}},
        {"SW1 as a whole byte", true, 0x10, 0x5A, {0xF0, 0x41, 0x32, 0x00, 0x10, 0x5A, 0xF7}},
        {"SW2 as a whole byte", true, 0x11, 0x1F, {0xF0, 0x41, 0x32, 0x00, 0x11, 0x1F, 0xF7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Juno juno;
        // Only the slider call is given a value out of range. It must clamp and not mask: 300
        // becomes 127, where 300 & 0x7F would give 44.
        MidiBytes got = c.is_switch ? juno_set_switch(juno, c.param, c.value)
                                    : juno_move_slider(juno, c.param, c.value);
        EXPECT_EQ(got, c.want);
        // Index 5 is the value as sent. The panel is compared with it and not with c.value, so the
        // clamped slider must hold 127 as well as send it.
        std::uint8_t held = c.want[5];
        // Parameters 0x00 to 0x0F index the slider array directly; 0x10 and 0x11 lie past its end
        // and have fields of their own.
        if (c.param == 0x10)
            EXPECT_EQ(juno.panel.sw1, held);
        else if (c.param == 0x11)
            EXPECT_EQ(juno.panel.sw2, held);
        else
            EXPECT_EQ(juno.panel.slider[c.param], held);
    }
}

TEST(JunoModel, DumpAndManualCarryThePanelAsMoved) {
    Juno juno;
    // The patch comes first because recalling one replaces the whole panel and would undo the
    // moves.
    juno_press_patch(juno, 9);
    juno_move_slider(juno, 0x05, 3);
    juno_set_switch(juno, 0x11, 0x04);
    JunoPanel moved = juno.panel;
    EXPECT_EQ(moved.slider[5], 3);
    // The dump still carries number 9 although the panel has moved away from patch 9: an edit does
    // not deselect the patch.
    EXPECT_EQ(juno_dump(juno), dump_of(0, 9, moved));
    MidiBytes manual = juno_press_manual(juno);
    // The manual message has the dump's layout with number 0 and 0x31 as its third byte, so the
    // dump builder serves for both.
    MidiBytes want = dump_of(0, 0, moved);
    want[2] = 0x31;
    EXPECT_EQ(manual, want);
    EXPECT_EQ(juno.patch, JUNO_MANUAL);
}

TEST(JunoModel, ReceivedMessagesSetThePanelOnlyWhenMeantForIt) {
    JunoPanel sent;
    // Sliders get 10 to 25, all different, so one stored in the wrong place shows.
    for (int k = 0; k < 16; ++k)
        sent.slider[k] = std::uint8_t(10 + k);
    sent.sw1 = 0x29;
    sent.sw2 = 0x06;
    MidiBytes send = dump_of(0, 0, sent);
    send[2] = 0x31;
    MidiBytes send_ch2 = send;
    send_ch2[3] = 0x01;
    MidiBytes dump = dump_of(0, 0, sent);
    // Cuts off sw2 and the end byte, then puts the end byte back: 24 bytes become 22, then 23. The
    // message begins and ends properly, so only a check of its length or fields can turn it down.
    MidiBytes short_send(send.begin(), send.end() - 2);
    short_send.push_back(0xF7);
    MidiBytes other_maker = send;
    other_maker[1] = 0x43;

    // Refused messages must leave exactly this panel and patch number 3. The two panels below
    // differ from it in one field, so a parameter change that touches anything else fails.
    const JunoPanel start = juno_bank_patch(3);
    JunoPanel cutoff = start;
    cutoff.slider[5] = 0x40;
    JunoPanel sw2 = start;
    sw2.sw2 = 0x1F;
    // A patch send leaves no bank patch selected, hence JUNO_MANUAL, while a parameter change
    // keeps number 3.
    const struct {
        const char* name;
        MidiBytes msg;
        bool taken;
        JunoPanel after;
        int patch;
    } cases[] = {
        {"patch send on its channel", send, true, sent, JUNO_MANUAL},
        {"patch send on another channel", send_ch2, false, start, 3},
        {"a patch dump is not a patch send", dump, false, start, 3},
        {"patch send two bytes short", short_send, false, start, 3},
        {"another maker's message", other_maker, false, start, 3},
        {"parameter change of a slider",
         {0xF0, 0x41, 0x32, 0x00, 0x05, 0x40, 0xF7},
         true,
         cutoff,
         3},
        {"parameter change of SW2", {0xF0, 0x41, 0x32, 0x00, 0x11, 0x1F, 0xF7}, true, sw2, 3},
        {"parameter number without a field",
         {0xF0, 0x41, 0x32, 0x00, 0x12, 0x1F, 0xF7},
         false,
         start,
         3},
        {"program change selects a patch of the bank", {0xC0, 70}, true, juno_bank_patch(70), 70},
        {"program change on another channel", {0xC1, 70}, false, start, 3},
        {"a note", {0x90, 0x3C, 0x40}, false, start, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Juno juno;
        juno_press_patch(juno, 3);
        // The result alone is not enough: a message reported as refused could still have altered
        // the panel, so panel and patch number are checked in every case.
        EXPECT_EQ(juno_receive(juno, c.msg.data(), c.msg.size()), c.taken);
        EXPECT_EQ(juno.panel, c.after);
        EXPECT_EQ(juno.patch, c.patch);
    }
}

// Every patch of the bank must be one the synthesizer could hold and the
// editor could show: data bytes only, a range switch that is one of 16', 8'
// and 4'; and the bank is not one patch 128 times.
TEST(JunoBank, PatchesAreValidAndDistinct) {
    // Equal patches collapse into one entry, so the size at the end counts the different ones.
    std::set<std::vector<std::uint8_t>> distinct;
    for (int p = 0; p < BANK_SLOTS; ++p) {
        SCOPED_TRACE(slot_name(p));
        const JunoPanel& patch = juno_bank_patch(p);
        // A byte of 0x80 or more inside a system exclusive message would be read as a status byte
        // and break the dump.
        for (std::uint8_t v : patch.slider)
            EXPECT_LT(v, 0x80);
        EXPECT_LT(patch.sw1, 0x80);
        EXPECT_LT(patch.sw2, 0x20);
        // The low three bits must have exactly one bit set; 0, 3, 5, 6 and 7 fail.
        int range = patch.sw1 & 7;
        EXPECT_TRUE(range == 1 || range == 2 || range == 4);
        std::vector<std::uint8_t> all(patch.slider.begin(), patch.slider.end());
        all.push_back(patch.sw1);
        all.push_back(patch.sw2);
        distinct.insert(all);
    }
    // Stricter than it may look: two equal patches anywhere in the bank are enough to fail.
    EXPECT_EQ(distinct.size(), std::size_t(BANK_SLOTS));
}

TEST(JunoBank, PatchNames) {
    // A letter for the half of the bank, then two digits from 1 to 8. B88 is 64 + 7 * 8 + 7 = 127
    // and A21 is 8. In the refused rows the program number is only a filler and is not compared.
    const struct {
        const char* name;
        bool ok;
        int program;
    } cases[] = {{"A11", true, 0},  {"A18", true, 7},   {"A21", true, 8},   {"A88", true, 63},
                 {"B11", true, 64}, {"b88", true, 127}, {"A19", false, 0},  {"A01", false, 0},
                 {"C11", false, 0}, {"A1", false, 0},   {"A111", false, 0}, {"", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No slot has number -1, so a success that forgets to store its result is caught.
        int program = -1;
        EXPECT_EQ(slot_of(c.name, program), c.ok);
        if (c.ok) {
            EXPECT_EQ(program, c.program);
            // Lower case is accepted on the way in, but the name comes back in upper case: b88
            // gives 127, and 127 gives B88.
            std::string upper = c.name;
            upper[0] = char(std::toupper(upper[0]));
            EXPECT_EQ(slot_name(program), upper);
        }
    }
}

} // namespace
} // namespace tw
