// The simulated Juno-106 heard: its panel and notes played by the voice
// (voice/) on a sound output. Notes and parameter changes reach the output's
// thread through lock-free rings, one for each thread that plays (the
// simulation's, a MIDI keyboard's); the output's pull takes no lock and
// allocates nothing. The device opens with the first note and pauses after
// two seconds of silence (a watcher thread of its own looks twice a second
// while it runs, and sleeps while it is paused), so that an idle editor
// stays idle. Without a device it says so once and stays silent.
#pragma once

#include "host/audio/audio_device.h"
#include "host/audio/spsc_ring.h"
#include "pc/sound_sink.h"
#include "voice/voice.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tw {

enum class AudioKind { sdl, jack, none };

// --audio's word (auto, sdl, jack, none) as the output: auto takes JACK where
// the MIDI runs over JACK, else SDL.
AudioKind audio_kind(const std::string& word, bool midi_on_jack);

constexpr std::int64_t AUDIO_IDLE_PAUSE_US = 2'000'000; // silence before the device pauses
constexpr std::size_t AUDIO_TRACE_NOTES = 4096;         // note-ons and changes the trace keeps

struct VoiceEvent {
    enum Kind : std::uint8_t { PATCH, PARAMETER, NOTE_ON, NOTE_OFF, ALL_OFF } kind = PATCH;
    std::uint8_t a = 0, b = 0;
    std::uint8_t body[SOUND_PATCH_BYTES] = {};
    std::int64_t at_ns = 0; // when it was handed over, on the steady clock
};

class VoiceOutput : public SoundSink {
  public:
    // `tell`: the one line said when no device can be had (any thread).
    VoiceOutput(AudioKind kind, std::function<void(const std::string&)> tell);
    ~VoiceOutput() override;
    VoiceOutput(const VoiceOutput&) = delete;
    VoiceOutput& operator=(const VoiceOutput&) = delete;

    // The simulation's thread.
    void patch(const std::uint8_t* body) override;
    void parameter(int index, std::uint8_t value) override;
    void note_on(int note, int velocity) override;
    void note_off(int note) override;
    void all_notes_off() override;
    // What a MIDI keyboard's own thread plays on (notes only).
    SoundSink& keyboard() { return keyboard_; }

    bool running() const { return running_.load(); }
    // Nothing sounds: every note released has died away (or nothing runs).
    bool quiet() const { return !running_.load() || quiet_.load(); }
    // Each note-on's and parameter change's hand-over and the start of the
    // pull that rendered its first sample, on the steady clock (ns), and the
    // frames the output had rendered before that pull (its place in what
    // was heard), for TW_TRACE_AUDIO.
    std::string trace() const;

  private:
    struct Keyboard : SoundSink {
        VoiceOutput* out = nullptr;
        void patch(const std::uint8_t*) override {}
        void parameter(int, std::uint8_t) override {}
        void note_on(int note, int velocity) override;
        void note_off(int note) override;
        void all_notes_off() override;
    };
    using Ring = SpscRing<VoiceEvent, 1024>;
    static void pull(void* self, float* left, float* right, int frames);
    void take(Ring& ring, std::int64_t pull_ns);
    void traced(const VoiceEvent& e, std::int64_t pull_ns);
    void hand(Ring& ring, const VoiceEvent& e, bool from_keyboard);
    bool start(); // the device open and running; false when there is none
    void watch(); // the watcher thread: pauses the device after the silence

    AudioKind kind_;
    std::function<void(const std::string&)> tell_;
    Keyboard keyboard_;
    std::mutex open_mutex_; // between the two producers only; the pull never takes it
    std::unique_ptr<AudioDevice> device_;
    std::unique_ptr<voice::Synth> synth_;
    bool failed_ = false;
    std::uint8_t panel_[SOUND_PATCH_BYTES] =
        {}; // the simulation's panel, for a device opened later
    Ring from_sim_, from_keyboard_;
    std::atomic<bool> resync_{false}; // a parameter was dropped: the whole panel goes next
    std::atomic<bool> running_{false};
    std::atomic<bool> idle_{false}; // the pull has been silent for AUDIO_IDLE_PAUSE_US
    std::atomic<bool> quiet_{true}; // the last pull was silent
    const std::thread::id home_ = std::this_thread::get_id(); // the thread that made it
    std::mutex watch_mutex_;
    std::condition_variable watch_cv_;
    bool stop_ = false; // under watch_mutex_
    std::thread watcher_;
    std::int64_t silent_frames_ = 0; // the pull's own
    // The trace: the pull writes, the owner reads at the end.
    struct Traced {
        std::int64_t handed = 0, pulled = 0, frame = 0;
        std::uint8_t kind = 0, a = 0, b = 0;
    };
    Traced trace_[AUDIO_TRACE_NOTES] = {};
    std::int64_t frames_ = 0; // the pull's own: frames rendered since the first opening
    std::atomic<std::size_t> traced_{0};
};

} // namespace tw
