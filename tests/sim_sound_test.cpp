// What the simulated Juno-106 hands to its sound: the panel whole when a
// patch is recalled or received, one parameter when a slider or switch
// moves (so a held note changes at once), and the notes and All Notes Off
// it receives on its own channel only.
#include "sim/juno.h"
#include "sim/junosim_session.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tw {
namespace {

// Each call as a line: "patch 01 02 ...", "param 6 87", "on 60 100", "off 60", "all off".
struct RecordedSound : SoundSink {
    // Kept in order of arrival, so comparing the whole list also catches extra, missing or swapped
    // calls.
    std::vector<std::string> calls;
    // The pointer comes without a length; SOUND_PATCH_BYTES bytes must be readable behind it.
    // Values are written in decimal without padding, so 0x51 reads 81.
    void patch(const std::uint8_t* body) override {
        std::string s = "patch";
        for (int k = 0; k < SOUND_PATCH_BYTES; ++k)
            s += " " + std::to_string(body[k]);
        calls.push_back(s);
    }
    // to_string takes the byte as a number, so 87 is written as digits and not as the character
    // with that code.
    void parameter(int index, std::uint8_t value) override {
        calls.push_back("param " + std::to_string(index) + " " + std::to_string(value));
    }
    void note_on(int note, int velocity) override {
        calls.push_back("on " + std::to_string(note) + " " + std::to_string(velocity));
    }
    void note_off(int note) override { calls.push_back("off " + std::to_string(note)); }
    void all_notes_off() override { calls.push_back("all off"); }
};

// The line expected for sliders that count up from `first`: patch_line(1, 0x51, 0x18) is "patch 1
// 2 ... 16 81 24". It must keep the format of RecordedSound::patch.
std::string patch_line(std::uint8_t first, std::uint8_t sw1, std::uint8_t sw2) {
    std::string s = "patch";
    for (int k = 0; k < 16; ++k)
        s += " " + std::to_string(first + k);
    return s + " " + std::to_string(sw1) + " " + std::to_string(sw2);
}

struct SoundCase {
    const char* why;
    std::vector<std::uint8_t> received; // one message; empty: `act` instead
    std::function<void(Juno&)> act;
    // The complete list of calls expected; empty means the sound must not be touched at all.
    std::vector<std::string> heard;
};

// The synthesizer is on channel 2 counted from 0, so messages meant for it have a status byte
// ending in 2, or 0x02 as the fourth byte of a system exclusive one. Expected lines are decimal:
// switch 0x11 set to 0x10 reads "param 17 16".
const SoundCase sound_cases[] = {
    {"a note-on on its channel", {0x92, 60, 100}, {}, {"on 60 100"}},
    {"a note-on of velocity 0 is a note-off", {0x92, 60, 0}, {}, {"off 60"}},
    {"a note-off", {0x82, 61, 64}, {}, {"off 61"}},
    {"All Notes Off", {0xB2, 0x7B, 0}, {}, {"all off"}},
    {"OMNI ON, a mode message, ends the notes too", {0xB2, 0x7D, 0}, {}, {"all off"}},
    {"another controller", {0xB2, 0x01, 64}, {}, {}},
    {"a note on another channel", {0x90, 60, 100}, {}, {}},
    {"All Notes Off on another channel", {0xB0, 0x7B, 0}, {}, {}},
    {"a parameter change: that parameter alone",
     {0xF0, 0x41, 0x32, 0x02, 0x05, 87, 0xF7},
     {},
     {"param 5 87"}},
    {"a patch send: the panel whole",
     {0xF0, 0x41, 0x31, 0x02, 0x00, 1,  2,  3,  4,  5,    6,    7,
      8,    9,    10,   11,   12,   13, 14, 15, 16, 0x51, 0x18, 0xF7},
     {},
     {patch_line(1, 0x51, 0x18)}},
    {"a slider moved on the panel",
     {},
     [](Juno& j) { juno_move_slider(j, 6, 99); },
     {"param 6 99"}},
    {"a switch pressed on the panel",
     {},
     [](Juno& j) { juno_set_switch(j, 0x11, 0x10); },
     {"param 17 16"}},
};

TEST(JunoSound, WhatTheSynthesizerPlays) {
    for (const SoundCase& c : sound_cases) {
        SCOPED_TRACE(c.why);
        Juno juno;
        juno.channel = 2;
        RecordedSound sound;
        // Setting the pointer plays nothing by itself, unlike JunosimSession::sound, so the list
        // holds only what the case causes.
        juno.sound = &sound;
        // An empty std::function tests false, which sends the case down the receiving path.
        if (c.act)
            c.act(juno);
        else
            juno_receive(juno, c.received.data(), c.received.size());
        EXPECT_EQ(sound.calls, c.heard);
    }
}

TEST(JunoSound, APatchRecalledOrSelectedSoundsWhole) {
    Juno juno;
    RecordedSound sound;
    juno.sound = &sound;
    // The sound is attached before the reset, so the test sees both what the reset plays and that
    // it keeps the pointer. The steps below still need it.
    juno_reset(juno);
    ASSERT_EQ(sound.calls.size(), 2u) << "a reset lets the keys go and sets the panel";
    EXPECT_EQ(sound.calls[0], "all off");
    EXPECT_EQ(juno.sound, &sound) << "what plays it stays";
    // Drops the two calls of the reset, so that the next count covers the button press and the
    // program change alone.
    sound.calls.clear();
    juno_press_patch(juno, 5);
    const std::uint8_t change[] = {0xC0, 9};
    juno_receive(juno, change, sizeof change);
    ASSERT_EQ(sound.calls.size(), 2u);
    const JunoPanel& a16 = juno_bank_patch(5);
    const JunoPanel& a22 = juno_bank_patch(9);
    // Bank patches have arbitrary slider values, so patch_line, which only counts upwards, cannot
    // build these lines.
    auto line = [](const JunoPanel& p) {
        std::string s = "patch";
        for (std::uint8_t v : p.slider)
            s += " " + std::to_string(v);
        return s + " " + std::to_string(p.sw1) + " " + std::to_string(p.sw2);
    };
    EXPECT_EQ(sound.calls[0], line(a16));
    EXPECT_EQ(sound.calls[1], line(a22));
}

// junosim: the notes it receives from the line, and its own slider command,
// reach the sound it was given; given none, it is silent.
TEST(JunoSound, JunosimPlaysWhatItReceivesAndItsOwnPanel) {
    // The session calls out through these functions. They do nothing here, so no line is needed
    // and no time passes; only the sound is watched.
    JunosimIo io;
    io.send = [](const MidiBytes&, bool) {};
    io.sleep = [](std::int64_t) {};
    io.print = [](const std::string&) {};
    JunosimSession session(io);
    RecordedSound sound;
    session.sound(&sound);
    ASSERT_EQ(sound.calls.size(), 1u) << "the panel as it stands, at once";
    // rfind from position 0 can match only at the start, so this asks whether the line begins with
    // "patch ".
    EXPECT_EQ(sound.calls[0].rfind("patch ", 0), 0u);
    // The second message has a note-on status with velocity 0 and must arrive as "off 48"; 0x30 is
    // 48 and 0x64 is 100.
    const std::uint8_t on[] = {0x90, 0x30, 0x64}, off[] = {0x90, 0x30, 0x00};
    session.received(on, sizeof on);
    // The command counts sliders from 1 and the sound counts parameters from 0, so slider 6 is
    // heard as param 5.
    EXPECT_EQ(session.run("slider 6 87"), "");
    session.received(off, sizeof off);
    // The first entry is compared with itself; its form was checked above, and here only the three
    // calls after it matter.
    EXPECT_EQ(sound.calls,
              (std::vector<std::string>{sound.calls[0], "on 48 100", "param 5 87", "off 48"}));
    // With the sound taken away, a further note must neither fail nor reach the old recorder,
    // whose count stays at 4.
    session.sound(nullptr);
    session.received(on, sizeof on);
    EXPECT_EQ(sound.calls.size(), 4u);
}

} // namespace
} // namespace tw
