#include "host/window/sdl_beep.h"

#include <SDL.h>

#include <algorithm>
#include <dlfcn.h>

namespace tw {

namespace {
constexpr std::int16_t amplitude = 6000; // a clear beep, well below full scale
constexpr unsigned longest_ms = 5000;    // a tone left on is cut here
constexpr std::int64_t idle_close_us = 1'000'000;
// ALSA prints its reasons to standard error when there is no sound card; a
// missing audio device means a silent beep and nothing else, so its error
// handler is silenced before SDL looks for a device (when ALSA is installed).
extern "C" void alsa_quiet(const char*, int, const char*, int, const char*, ...) {}

void silence_alsa() {
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!lib) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler")))
        set(alsa_quiet);
    // Kept loaded: SDL opens the same library, with the handler in place.
}

} // namespace

std::vector<std::int16_t> square_wave(unsigned hz, unsigned ms, int rate, std::int16_t amp) {
    std::size_t n = std::size_t(std::int64_t(rate) * ms / 1000);
    std::vector<std::int16_t> out(n);
    if (hz == 0 || rate <= 0) return out;
    for (std::size_t k = 0; k < n; ++k) {
        // Position within the period in units of 1/(2 * rate) of a second, exactly.
        std::uint64_t phase = (std::uint64_t(k) * hz * 2 / unsigned(rate)) % 2;
        out[k] = phase == 0 ? amp : std::int16_t(-amp);
    }
    return out;
}

SdlBeep::~SdlBeep() {
    close_device();
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlBeep::open_device() {
    if (device_) return true;
    if (failed_) return false;
    if (!subsystem_) {
        silence_alsa();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            failed_ = true;
            return false;
        }
        subsystem_ = true;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!device_) {
        failed_ = true;
        return false;
    }
    rate_ = have.freq;
    SDL_PauseAudioDevice(device_, 0);
    host_.add_timed(this);
    return true;
}

void SdlBeep::close_device() {
    if (!device_) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    close_at_us_ = -1;
    host_.remove_timed(this);
}

void SdlBeep::flush() {
    if (hz_ == 0 || sounded_ms_ == 0) return;
    if (open_device()) {
        std::vector<std::int16_t> s = square_wave(hz_, sounded_ms_, rate_, amplitude);
        SDL_QueueAudio(device_, s.data(), Uint32(s.size() * sizeof s[0]));
        close_at_us_ = host_.now_us() + std::int64_t(sounded_ms_) * 1000 + idle_close_us;
    }
    sounded_ms_ = 0;
}

void SdlBeep::tone(unsigned hz) {
    flush();
    hz_ = hz;
}

void SdlBeep::paused(unsigned ms) {
    if (hz_ != 0) sounded_ms_ = std::min(longest_ms, sounded_ms_ + ms);
}

std::int64_t SdlBeep::next_deadline_us() {
    return device_ ? close_at_us_ : -1;
}

void SdlBeep::service(std::int64_t now_us) {
    if (!device_ || now_us < close_at_us_) return;
    if (hz_ != 0 || SDL_GetQueuedAudioSize(device_) > 0) {
        close_at_us_ = now_us + idle_close_us; // still sounding: look again later
        return;
    }
    close_device();
}

} // namespace tw
