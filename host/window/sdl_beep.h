// The PC speaker on SDL audio: a square wave for as long as the speaker is on.
// The audio device is opened on the first tone and closed again a second after
// the last one, so that an idle program has no audio thread waking it. Without
// an audio device the speaker is silent and nothing else changes.
#pragma once

#include "pc/host.h"

#include <cstdint>
#include <vector>

namespace tw {

// `ms` milliseconds of a square wave of `hz` at `rate` samples a second,
// starting with the high half of a period.
std::vector<std::int16_t> square_wave(unsigned hz, unsigned ms, int rate, std::int16_t amplitude);

class SdlBeep : public Timed {
  public:
    explicit SdlBeep(Host& owner) : host_(owner) {}
    ~SdlBeep() override;
    void tone(unsigned hz);   // 0: silence
    void paused(unsigned ms); // the program paused this long with the speaker as it is
    bool device_open() const { return device_ != 0; }
    std::int64_t next_deadline_us() override;
    void service(std::int64_t now_us) override;

  private:
    bool open_device();
    void close_device();
    void flush();                   // queue what sounded since the tone began
    Host& host_;                    // whose waits close the idle device
    std::uint32_t device_ = 0;      // SDL audio device; 0: closed
    int rate_ = 0;                  // samples a second of the open device
    bool failed_ = false;           // no audio device: stay silent, do not retry
    bool subsystem_ = false;        // SDL's audio subsystem is initialised
    unsigned hz_ = 0;               // the tone sounding, 0 for none
    unsigned sounded_ms_ = 0;       // how long it has sounded
    std::int64_t close_at_us_ = -1; // when an idle device is closed
};

} // namespace tw
