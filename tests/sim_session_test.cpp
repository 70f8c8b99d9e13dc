// junosim's command lines: what each sends, and the one line a bad one gets.
#include "sim/junosim_session.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

// Runs junosim command lines through a JunosimSession whose outside world is a Recorder, so no
// port is opened and no time is spent sleeping. run returns an empty string or a one-line error,
// while what the command sends, sleeps or hangs up arrives in the callbacks made by io and adds up
// in the Recorder. MIDI for the synthesizer enters through received and shows in the session's
// juno or in what it sends next. The callbacks hold the Recorder's address, so it must stay in
// place and outlive the session.
struct Recorder {
    MidiBytes sent;
    std::vector<bool> paced;
    std::int64_t slept_us = 0;
    int hangups = 0;
    JunosimIo io(bool can_hang_up = true) {
        JunosimIo io;
        io.send = [this](const MidiBytes& b, bool p) {
            // Messages are joined into one byte stream, so their boundaries are lost; paced still
            // gets one entry for each call.
            sent.insert(sent.end(), b.begin(), b.end());
            paced.push_back(p);
        };
        io.sleep = [this](std::int64_t us) { slept_us += us; };
        // Without this callback the session stands for one on a real device, where hangup has to
        // be refused with a message.
        if (can_hang_up)
            io.hangup = [this](std::int64_t) {
                ++hangups;
                return std::string();
            };
        return io;
    }
};

// The fourth byte is 0, so these are changes on channel 1, the one a new session uses.
MidiBytes change(std::uint8_t param, std::uint8_t value) {
    return {0xF0, 0x41, 0x32, 0x00, param, value, 0xF7};
}

TEST(JunosimCommands, SendWhatThePanelWould) {
    Juno a11;
    MidiBytes press_a11 = juno_press_patch(a11, 0);
    Juno b88;
    MidiBytes press_b88 = juno_press_patch(b88, 127);
    MidiBytes sweep;
    // A sweep includes both ends and moves one step at a time, one message per value: 3 to 5 makes
    // three messages, 21 bytes. The downward sweep works the same way.
    for (int v : {3, 4, 5})
        for (std::uint8_t b : change(0x05, std::uint8_t(v)))
            sweep.push_back(b);
    MidiBytes down;
    for (int v : {2, 1, 0})
        for (std::uint8_t b : change(0x0F, std::uint8_t(v)))
            down.push_back(b);
    // Switch values are decimal unless written with 0x, so 31 goes out as 0x1F. The send command
    // reads its words as hex either way, so 41 there is 0x41.
    const struct {
        const char* line;
        MidiBytes want;
    } cases[] = {
        {"patch A11", press_a11},
        {"patch B88", press_b88},
        {"slider 6 100", change(0x05, 100)}, // slider 6 is the VCF cutoff, 0x05
        {"slider 1 0", change(0x00, 0)},
        {"  slider   16 127  ", change(0x0F, 127)},
        {"sweep 6 3 5", sweep},
        {"sweep 16 2 0", down},
        {"sw1 0x5a", change(0x10, 0x5A)},
        {"sw2 31", change(0x11, 0x1F)},
        {"send f0 41 31 00 F7", {0xF0, 0x41, 0x31, 0x00, 0xF7}},
        {"send c0 0x05", {0xC0, 0x05}},
        {"", {}},
        {"# a comment", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Recorder r;
        JunosimSession s(r.io());
        EXPECT_EQ(s.run(c.line), "");
        EXPECT_EQ(r.sent, c.want);
    }
}

TEST(JunosimCommands, BadLinesSendNothingAndSayWhy) {
    const struct {
        const char* line;
        const char* says;
    } cases[] = {
        {"patch", "usage: patch"},
        {"patch A19", "usage: patch"},
        {"patch C11", "usage: patch"},
        {"slider 0 5", "usage: slider"},
        {"slider 17 5", "usage: slider"},
        {"slider 6 128", "usage: slider"},
        {"slider 6 -1", "usage: slider"},
        {"slider 6", "usage: slider"},
        {"slider 6 5x", "usage: slider"},
        {"sweep 6 0", "usage: sweep"},
        {"sweep 6 0 200", "usage: sweep"},
        {"sw1 0x80", "usage: sw1"},
        {"sw2", "usage: sw2"},
        {"send f0 4g", "not a hex byte"},
        {"send 100", "not a hex byte"},
        {"send", "usage: send"},
        {"wait soon", "usage: wait"},
        {"pace maybe", "usage: pace"},
        {"manual now", "usage: manual"},
        {"hangup -5", "usage: hangup"},
        {"channel 0", "usage: channel"},
        {"channel 17", "usage: channel"},
        {"channel", "usage: channel"},
        {"explode", "unknown command 'explode'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Recorder r;
        JunosimSession s(r.io());
        std::string e = s.run(c.line);
        EXPECT_NE(e.find(c.says), std::string::npos) << e;
        EXPECT_EQ(e.find('\n'), std::string::npos);
        // A line is checked as a whole before anything goes out: in "send f0 4g" the good first
        // byte must not be sent either.
        EXPECT_TRUE(r.sent.empty());
    }
}

TEST(JunosimCommands, PaceWaitAndHangUp) {
    Recorder r;
    JunosimSession s(r.io());
    EXPECT_EQ(s.run("slider 6 1"), "");
    EXPECT_EQ(s.run("pace off"), "");
    EXPECT_EQ(s.run("slider 6 2"), "");
    EXPECT_EQ(s.run("pace on"), "");
    EXPECT_EQ(s.run("slider 6 3"), "");
    EXPECT_EQ(r.paced, (std::vector<bool>{true, false, true})); // paced unless switched off
    EXPECT_EQ(s.run("wait 250"), "");
    // wait counts in milliseconds and the callback in microseconds. The exact total also shows
    // that the three slider commands never used the sleep callback.
    EXPECT_EQ(r.slept_us, 250'000);
    EXPECT_EQ(s.run("hangup 100"), "");
    EXPECT_EQ(r.hangups, 1);

    Recorder device;
    JunosimSession on_device(device.io(false));
    EXPECT_NE(on_device.run("hangup").find("only a pseudo-terminal"), std::string::npos);
}

TEST(JunosimCommands, WhatTheEditorSendsSetsThePanel) {
    Recorder r;
    JunosimSession s(r.io());
    // This header is the one MANUAL itself sends on channel 1, so the message put in can be
    // compared unchanged with what comes out.
    MidiBytes send = {0xF0, 0x41, 0x31, 0x00, 0x00};
    // The values run from 0 to 45 in steps of 3, all different, so a misplaced slider would show.
    for (int k = 0; k < 16; ++k)
        send.push_back(std::uint8_t(k * 3));
    send.push_back(0x11);
    send.push_back(0x08);
    send.push_back(0xF7);
    s.received(send.data(), send.size());
    ASSERT_EQ(s.run("manual"), "");
    MidiBytes want = send; // MANUAL sends the panel as it now stands
    EXPECT_EQ(r.sent, want);
}

// On another MIDI channel it sends on that one and takes patch sends only there.
TEST(JunosimCommands, ChannelMovesWhatItSendsAndWhatItTakes) {
    Recorder r;
    JunosimSession s(r.io());
    ASSERT_EQ(s.run("channel 5"), "");
    ASSERT_EQ(s.run("manual"), "");
    // The command counts channels from 1 and the message from 0, so channel 5 appears as 0x04.
    // Only the bytes up to the channel are compared.
    EXPECT_EQ(MidiBytes(r.sent.begin(), r.sent.begin() + 4), (MidiBytes{0xF0, 0x41, 0x31, 0x04}));
    MidiBytes send = {0xF0, 0x41, 0x31, 0x00, 0x00};
    for (int k = 0; k < 16; ++k)
        send.push_back(0x40);
    send.push_back(0x11);
    send.push_back(0x08);
    send.push_back(0xF7);
    s.received(send.data(), send.size()); // channel 1: not for it
    // This tells a refusal from an accepted message only as long as the starting panel does not
    // already hold 0x40 in its first slider.
    EXPECT_NE(s.juno().panel.slider[0], 0x40);
    // Only the channel byte changes, so it alone decides that the same message is now taken.
    send[3] = 0x04;
    s.received(send.data(), send.size());
    EXPECT_EQ(s.juno().panel.slider[0], 0x40);
}

} // namespace
} // namespace tw
