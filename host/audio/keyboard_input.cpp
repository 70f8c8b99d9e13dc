#include "host/audio/keyboard_input.h"

#include "host/audio/audio_priority.h"
#include "host/midi/open/midi_open.h"

namespace tw {

KeyboardInput::~KeyboardInput() {
    open_.store(nullptr);
    port_.reset(); // its thread ends before the rest goes
}

bool KeyboardInput::open(const std::string& port, std::string& error) {
    port_ = open_midi_port(nullptr, port, MidiDirection::In, error, "TONEWRIGHT-keyboard",
                           [this] { from_port(); });
    if (!port_) {
        error = "--keyboard: " + (error.empty() ? "cannot open MIDI port '" + port + "'" : error);
        return false;
    }
    port_->uart_mode(true);
    open_.store(port_.get());
    take(); // what came before the port was ours
    return true;
}

bool KeyboardInput::on_jack() const {
    return port_ && on_jack_server(*port_);
}

// A note played waits for this thread as much as for the sound's: it runs
// as the sound's thread does, real-time where the system allows it.
void KeyboardInput::from_port() {
    if (!raised_ || !pthread_equal(raised_for_, pthread_self())) { // a port reopened: a new thread
        make_this_thread_realtime();
        raised_for_ = pthread_self();
        raised_ = true;
    }
    take();
}

// On the port's thread, after bytes arrived (and once on open's).
void KeyboardInput::take() {
    MidiTransport* port = open_.load();
    if (!port) return;
    SoundSink* sound = sound_.load();
    std::uint8_t b = 0;
    while (port->receive(b))
        if (framer_.feed(b) && sound) play(framer_.msg(), *sound);
}

void KeyboardInput::play(const std::vector<std::uint8_t>& m, SoundSink& sound) {
    if (m.size() != 3) return;
    const std::uint8_t kind = m[0] & 0xF0;
    if (kind == 0x90 && m[2] > 0)
        sound.note_on(m[1], m[2]);
    else if (kind == 0x90 || kind == 0x80)
        sound.note_off(m[1]);
    else if (kind == 0xB0 && m[1] >= 0x7B)
        sound.all_notes_off();
}

} // namespace tw
