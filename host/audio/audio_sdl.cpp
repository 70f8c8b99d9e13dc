// SDL2's audio: float stereo, 256-frame buffers, pulled on SDL's audio thread.
#include "host/audio/audio_device.h"
#include "host/audio/audio_priority.h"

#include <SDL.h>
#include <pthread.h>

#include <vector>

namespace tw {

namespace {

class SdlAudio : public AudioDevice {
  public:
    SdlAudio(Pull pull, void* user) : pull_(pull), user_(user) {}
    ~SdlAudio() override {
        if (device_) SDL_CloseAudioDevice(device_);
        if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    bool open(std::string& error) {
        // SDL asks for its audio thread only a lower nice value unless told
        // otherwise. Where this process may not make the thread real-time
        // itself, SDL asks the desktop's RealtimeKit for it (refused or
        // absent: the thread runs as before). SDL's own variable of the
        // name, set by the user, still decides.
        if (!may_make_realtime())
            SDL_SetHintWithPriority(SDL_HINT_THREAD_FORCE_REALTIME_TIME_CRITICAL, "1",
                                    SDL_HINT_DEFAULT);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SDL_GetError();
            return false;
        }
        subsystem_ = true;
        return open_device(error);
    }
    int rate() const override { return rate_; }
    // A paused SDL device still runs its thread (it plays silence): paused,
    // the device is closed, so that nothing wakes while nothing sounds.
    // SDL keeps its error text for each thread that calls it, and frees it
    // only for the threads it made.
    void leave_thread() override { SDL_TLSCleanup(); }
    void run(bool on) override {
        std::string error;
        if (on && !device_ && !open_device(error)) return;
        if (!on && device_) {
            SDL_CloseAudioDevice(device_);
            device_ = 0;
            return;
        }
        if (device_) SDL_PauseAudioDevice(device_, 0);
    }

  private:
    bool open_device(std::string& error) {
        SDL_AudioSpec want{}, have{};
        want.freq = rate_;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = AUDIO_BUFFER_FRAMES;
        want.callback = &SdlAudio::callback;
        want.userdata = this;
        // Opened again after a pause at the rate the voice was made for.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                      left_.empty() ? SDL_AUDIO_ALLOW_FREQUENCY_CHANGE : 0);
        if (!device_) {
            error = SDL_GetError();
            return false;
        }
        rate_ = have.freq;
        // Room for the largest buffer SDL may ask for, made here, not in the callback.
        if (left_.size() < std::size_t(have.samples)) {
            left_.assign(std::size_t(have.samples) * 4, 0.0f);
            right_.assign(left_.size(), 0.0f);
        }
        return true;
    }
    static void callback(void* self, Uint8* stream, int len) {
        auto* a = static_cast<SdlAudio*>(self);
        // Each opening of the device starts a thread of SDL's: made
        // real-time at its first buffer, where this process may.
        if (!a->raised_ || !pthread_equal(a->raised_for_, pthread_self())) {
            make_this_thread_realtime();
            a->raised_for_ = pthread_self();
            a->raised_ = true;
        }
        float* out = reinterpret_cast<float*>(stream);
        int frames = len / int(2 * sizeof(float));
        while (frames > 0) {
            const int n = std::min(frames, int(a->left_.size()));
            a->pull_(a->user_, a->left_.data(), a->right_.data(), n);
            for (int k = 0; k < n; ++k) {
                *out++ = a->left_[std::size_t(k)];
                *out++ = a->right_[std::size_t(k)];
            }
            frames -= n;
        }
    }
    Pull pull_;
    void* user_;
    SDL_AudioDeviceID device_ = 0;
    bool subsystem_ = false;
    int rate_ = AUDIO_RATE;
    std::vector<float> left_, right_;
    // The callback's own: the SDL thread it made real-time last.
    pthread_t raised_for_{};
    bool raised_ = false;
};

} // namespace

void leave_sdl_thread() {
    SDL_TLSCleanup();
}

std::unique_ptr<AudioDevice> open_sdl_audio(AudioDevice::Pull pull, void* user,
                                            std::string& error) {
    auto a = std::make_unique<SdlAudio>(pull, user);
    if (!a->open(error)) return nullptr;
    return a;
}

} // namespace tw
