#include "host/audio/keyboard_input.h"

#include "host/midi/midi_open.h"

namespace tw {

KeyboardInput::~KeyboardInput() { port_.reset(); } // its thread ends before the rest goes

bool KeyboardInput::open(const std::string& port, SoundSink& sound, std::string& error) {
    sound_ = &sound;
    port_ = open_midi_port(nullptr, port, MidiDirection::In, error, "TONEWRIGHT-keyboard",
                           [this] { take(); });
    if (!port_) {
        error = "--keyboard: " + (error.empty() ? "cannot open MIDI port '" + port + "'" : error);
        return false;
    }
    port_->uart_mode(true);
    return true;
}

// On the port's thread, after bytes arrived.
void KeyboardInput::take() {
    if (!port_) return;
    std::uint8_t b = 0;
    while (port_->receive(b))
        if (framer_.feed(b)) play(framer_.msg());
}

void KeyboardInput::play(const std::vector<std::uint8_t>& m) {
    if (m.size() != 3) return;
    const std::uint8_t kind = m[0] & 0xF0;
    if (kind == 0x90 && m[2] > 0)
        sound_->note_on(m[1], m[2]);
    else if (kind == 0x90 || kind == 0x80)
        sound_->note_off(m[1]);
    else if (kind == 0xB0 && m[1] >= 0x7B)
        sound_->all_notes_off();
}

} // namespace tw
