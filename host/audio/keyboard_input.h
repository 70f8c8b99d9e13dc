// A MIDI keyboard that plays the simulated Juno-106 (--keyboard PORT): its
// notes, on any channel, go from the port's own thread straight to the
// voice's ring, without waiting for the editor's loop.
#pragma once

#include "pc/midi_framer.h"
#include "pc/midi_transport.h"
#include "pc/sound_sink.h"

#include <memory>
#include <string>

namespace tw {

class KeyboardInput {
  public:
    // False with one line in `error` when the port cannot be opened.
    bool open(const std::string& port, SoundSink& sound, std::string& error);
    ~KeyboardInput();

  private:
    void take();
    void play(const std::vector<std::uint8_t>& m);
    std::unique_ptr<MidiTransport> port_;
    SoundSink* sound_ = nullptr;
    MidiFramer framer_{64};
};

} // namespace tw
