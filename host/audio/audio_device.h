// A sound output that pulls samples: SDL2's audio (PipeWire, PulseAudio or
// ALSA behind it) or a JACK client. The pull runs on the device's own
// real-time thread and must take no lock and allocate nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tw {

constexpr int AUDIO_RATE = 48000;
constexpr int AUDIO_BUFFER_FRAMES = 256;

struct AudioDevice {
    // Fills `frames` samples of each side.
    using Pull = void (*)(void* user, float* left, float* right, int frames);
    virtual ~AudioDevice() = default;
    virtual int rate() const = 0;
    virtual void run(bool on) = 0; // pulling on, or paused
    // What the device's library keeps for the calling thread, which it did
    // not make (a MIDI port's, the watcher's), is let go: that thread may end.
    virtual void leave_thread() {}
};

// nullptr with the reason in `error` when there is no such device.
std::unique_ptr<AudioDevice> open_sdl_audio(AudioDevice::Pull pull, void* user, std::string& error);
// The same as AudioDevice::leave_thread, for SDL when no device could be had.
void leave_sdl_thread();
std::unique_ptr<AudioDevice> open_jack_audio(AudioDevice::Pull pull, void* user,
                                             std::string& error);

} // namespace tw
