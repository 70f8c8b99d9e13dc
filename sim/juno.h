// A model of what the Juno-106 does on MIDI: its panel (sixteen sliders and
// the two switch bytes), the patch in use, and the messages that pressing a
// patch button, moving a slider or pressing a switch sends; a patch received
// from MIDI sets the panel.
#pragma once

#include "bank/slot.h"
#include "midi/messages.h"
#include "pc/sound_sink.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tw {

using MidiBytes = std::vector<std::uint8_t>; // one or more MIDI messages

constexpr int JUNO_MANUAL = -1; // Juno::patch while the panel is in manual mode

// What the panel holds: the slider values in parameter-number order and the
// switch bytes as the synthesizer sends them.
struct JunoPanel {
    std::array<std::uint8_t, SLIDER_COUNT> slider{};
    std::uint8_t sw1 = 0;
    std::uint8_t sw2 = 0;
    bool operator==(const JunoPanel&) const = default;
};

using JunoMemory = std::array<JunoPanel, BANK_SLOTS>;
JunoMemory juno_factory_memory(); // the bank of patches of our own making

struct Juno {
    JunoPanel panel{};
    int patch = JUNO_MANUAL; // slot 0..127 of the patch in use
    int channel = 0;         // MIDI channel - 1 the synthesizer sends and listens on
    JunoMemory memory = juno_factory_memory(); // what the patch buttons recall
    SoundSink* sound = nullptr; // what plays the panel and the notes; nullptr: silent
};

// Power-on: manual mode, every slider down, channel 1, the memory holding
// the bank of our own making.
void juno_reset(Juno& juno);
// WRITE, then a patch button: the panel as it stands stored in `slot`,
// which is then the patch in use. Nothing is sent.
void juno_write(Juno& juno, int slot);
// The memory as a flat battery leaves it: every patch all zero.
void juno_clear_memory(Juno& juno);

// A patch button: the program change, then the dump of that patch from the
// memory. `slot` is 0..127.
MidiBytes juno_press_patch(Juno& juno, int slot);
// The MANUAL button: the panel as it stands, sent as a manual-mode patch
// (type 0x31, patch number 0).
MidiBytes juno_press_manual(Juno& juno);
// A slider moved to `value` (parameter 0x00..0x0F, value 0..127).
MidiBytes juno_move_slider(Juno& juno, int param, int value);
// A switch pressed: the whole new SW1 (param 0x10) or SW2 (0x11).
MidiBytes juno_set_switch(Juno& juno, int param, int value);
// The patch dump of the panel as it stands (type 0x30).
MidiBytes juno_dump(const Juno& juno);

// A whole message received on MIDI in. A patch send (type 0x31) or a
// parameter change on the synthesizer's channel sets the panel; a program
// change selects a patch of the memory. Returns false when the panel did not
// change. Notes and All Notes Off on its channel go to its sound.
bool juno_receive(Juno& juno, const std::uint8_t* msg, std::size_t n);

// The bank of patches of our own making.
const JunoPanel& juno_bank_patch(int slot);

} // namespace tw
