// A MIDI keyboard that plays the simulated Juno-106 (--keyboard PORT): its
// notes, on any channel, go from the port's own thread straight to the
// voice's ring, without waiting for the editor's loop.
#pragma once

#include "pc/midi_framer.h"
#include "pc/midi_transport.h"
#include "pc/sound_sink.h"

#include <pthread.h>

#include <atomic>
#include <memory>
#include <string>

namespace tw {

class KeyboardInput {
  public:
    ~KeyboardInput();
    // False with one line in `error` when the port cannot be opened. Its
    // notes are let go by until plays_into names what they play.
    bool open(const std::string& port, std::string& error);
    void plays_into(SoundSink* sound) { sound_.store(sound); }
    // The port is a JACK port (then the sound goes to JACK too, by default).
    bool on_jack() const;

  private:
    void from_port(); // the port's thread
    void take();
    void play(const std::vector<std::uint8_t>& m, SoundSink& sound);
    std::unique_ptr<MidiTransport> port_;
    std::atomic<MidiTransport*> open_{
        nullptr}; // port_ once open() has it: the port's thread reads it
    std::atomic<SoundSink*> sound_{nullptr};
    MidiFramer framer_{64}; // the port's thread's own
    // The port's thread's own: the last of its threads made real-time.
    pthread_t raised_for_{};
    bool raised_ = false;
};

} // namespace tw
