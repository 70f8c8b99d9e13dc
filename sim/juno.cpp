/*
 * Keeps the synthesizer's state and turns panel actions into the bytes they send. Button, slider
 * and switch functions change the Juno first and build their message from it afterwards, so the
 * message reports the new state; juno_receive changes the same state from incoming bytes and
 * produces none. An attached sound gets a single parameter or the whole panel, whichever changed.
 * Nothing here locks, so callers sharing a Juno between threads must serialize their calls.
 */
#include "sim/juno.h"

#include "midi/messages.h"

namespace tw {

namespace {

constexpr std::uint8_t MANUAL_PATCH = 0x31; // what the synthesizer sends for MANUAL

// Clamps instead of masking, so 200 gives 127 rather than 72; a set top bit would read as a status
// byte inside the message.
std::uint8_t seven_bits(int v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 127 ? 127 : v);
}

MidiBytes frame(const Juno& juno, std::uint8_t type) {
    return {SYSEX_START, ROLAND_ID, type, static_cast<std::uint8_t>(juno.channel)};
}

// The 24-byte layout that the dump, the manual patch and the patch send share.
MidiBytes whole_patch(const Juno& juno, std::uint8_t type, std::uint8_t number) {
    MidiBytes m = frame(juno, type);
    m.push_back(number);
    m.insert(m.end(), juno.panel.slider.begin(), juno.panel.slider.end());
    m.push_back(juno.panel.sw1);
    m.push_back(juno.panel.sw2);
    m.push_back(SYSEX_END);
    return m;
}

// A System Exclusive message of Roland's for this synthesizer's channel, of
// the given type and length, with nothing but data bytes inside.
bool ours(const Juno& juno, const std::uint8_t* msg, std::size_t n, std::uint8_t type,
          std::size_t length) {
    // The length is compared first: the fixed offsets below and msg[n - 1] are read only once n is
    // known to be right.
    if (n != length || msg[MSG_START] != SYSEX_START || msg[n - 1] != SYSEX_END) return false;
    if (msg[MSG_MAKER] != ROLAND_ID || msg[MSG_TYPE] != type || msg[MSG_CHANNEL] != juno.channel)
        return false;
    for (std::size_t k = 1; k + 1 < n; ++k)
        if (is_status(msg[k])) return false;
    return true;
}

// Any number but the two switches indexes the slider array unchecked, so callers narrow it first:
// by mask, by choosing a switch, or against PARAM_LAST.
void set_parameter(Juno& juno, int param, std::uint8_t value) {
    if (param == PARAM_SW1)
        juno.panel.sw1 = value;
    else if (param == PARAM_SW2)
        juno.panel.sw2 = value;
    else
        juno.panel.slider[param] = value;
    if (juno.sound) juno.sound->parameter(param, value);
}

// The panel as it now stands, to the sound whole.
void sound_panel(const Juno& juno) {
    if (!juno.sound) return;
    std::uint8_t body[SOUND_PATCH_BYTES];
    for (int k = 0; k < SLIDER_COUNT; ++k)
        body[k] = juno.panel.slider[k];
    body[SLIDER_COUNT] = juno.panel.sw1;
    body[SLIDER_COUNT + 1] = juno.panel.sw2;
    juno.sound->patch(body);
}

constexpr std::uint8_t NOTE_OFF = 0x80, NOTE_ON = 0x90, CONTROL = 0xB0;
constexpr std::uint8_t ALL_NOTES_OFF = 0x7B; // and the other mode messages above it

// A note, note-off or All Notes Off on the synthesizer's channel (the mode
// messages OMNI and MONO/POLY end the notes too). True when it was one.
bool play(Juno& juno, const std::uint8_t* msg, std::size_t n) {
    if (n != 3 || (msg[0] & 0x0F) != juno.channel) return false;
    const std::uint8_t kind = msg[0] & 0xF0;
    if (kind == NOTE_ON || kind == NOTE_OFF) {
        if (!juno.sound) return true;
        // A note-on with velocity 0 is a release, as MIDI has it: 90 30 00 lets go of note 0x30.
        if (kind == NOTE_ON && msg[2] > 0)
            juno.sound->note_on(msg[1], msg[2]);
        else
            juno.sound->note_off(msg[1]);
        return true;
    }
    if (kind == CONTROL && msg[1] >= ALL_NOTES_OFF) {
        if (juno.sound) juno.sound->all_notes_off();
        return true;
    }
    return false;
}

MidiBytes parameter_change(Juno& juno, int param, std::uint8_t value) {
    set_parameter(juno, param, value);
    MidiBytes m = frame(juno, PARAMETER_CHANGE);
    m.push_back(static_cast<std::uint8_t>(param));
    m.push_back(value);
    m.push_back(SYSEX_END);
    return m;
}

} // namespace

void juno_reset(Juno& juno) {
    SoundSink* sound = juno.sound; // what plays it stays
    // Also puts back channel 0 and the factory memory, so patches stored with juno_write are lost.
    juno = Juno{};
    juno.sound = sound;
    if (sound) sound->all_notes_off();
    sound_panel(juno);
}

void juno_write(Juno& juno, int slot) {
    slot &= BANK_SLOTS - 1;
    juno.memory[slot] = juno.panel;
    juno.patch = slot;
}

void juno_clear_memory(Juno& juno) {
    juno.memory.fill(JunoPanel{});
}

MidiBytes juno_dump(const Juno& juno) {
    // JUNO_MANUAL is -1, which as a byte would be 0xff, not a data byte; a dump numbered 0 can
    // therefore mean slot 0 or manual mode.
    std::uint8_t number = juno.patch == JUNO_MANUAL ? 0 : static_cast<std::uint8_t>(juno.patch);
    return whole_patch(juno, PATCH_DUMP, number);
}

MidiBytes juno_press_patch(Juno& juno, int slot) {
    slot &= BANK_SLOTS - 1;
    // Patch and panel have to be set before juno_dump, which reads both. Slot 10 on channel 0
    // sends c0 0a, then the 24-byte dump numbered 0a.
    juno.patch = slot;
    juno.panel = juno.memory[slot];
    sound_panel(juno);
    MidiBytes m = {static_cast<std::uint8_t>(PROGRAM_CHANGE | juno.channel),
                   static_cast<std::uint8_t>(slot)};
    MidiBytes dump = juno_dump(juno);
    m.insert(m.end(), dump.begin(), dump.end());
    return m;
}

MidiBytes juno_press_manual(Juno& juno) {
    juno.patch = JUNO_MANUAL;
    return whole_patch(juno, MANUAL_PATCH, 0);
}

MidiBytes juno_move_slider(Juno& juno, int param, int value) {
    return parameter_change(juno, param & (SLIDER_COUNT - 1), seven_bits(value));
}

MidiBytes juno_set_switch(Juno& juno, int param, int value) {
    return parameter_change(juno, param == PARAM_SW2 ? PARAM_SW2 : PARAM_SW1, seven_bits(value));
}

bool juno_receive(Juno& juno, const std::uint8_t* msg, std::size_t n) {
    if (n == 2 && msg[0] == (PROGRAM_CHANGE | juno.channel) && msg[1] < BANK_SLOTS) {
        juno.patch = msg[1];
        juno.panel = juno.memory[msg[1]];
        sound_panel(juno);
        return true;
    }
    if (ours(juno, msg, n, PATCH_SEND, SEND_LENGTH)) {
        for (int k = 0; k < SLIDER_COUNT; ++k)
            juno.panel.slider[k] = msg[SEND_SLIDERS + k];
        juno.panel.sw1 = msg[SEND_SW1];
        juno.panel.sw2 = msg[SEND_SW2];
        // The panel no longer comes from a memory slot, whereas a parameter change below keeps the
        // patch number.
        juno.patch = JUNO_MANUAL;
        sound_panel(juno);
        return true;
    }
    if (ours(juno, msg, n, PARAMETER_CHANGE, CHANGE_LENGTH) && msg[CHANGE_NUMBER] <= PARAM_LAST) {
        set_parameter(juno, msg[CHANGE_NUMBER], msg[CHANGE_VALUE]);
        return true;
    }
    // Notes reach the sound but leave the panel alone, so the result is false even when play()
    // took the message.
    play(juno, msg, n);
    return false;
}

} // namespace tw
