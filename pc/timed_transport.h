// A MIDI transport whose bytes arrive on the host's clock, in its waits (no
// threads): it registers with the host as a Timed object, and the bytes that
// have reached the interface by a wait's deadline wait in a queue for
// receive(), each handed to the tap as it arrives. The simulated synthesizer
// and the tests' scripted port are of this kind; each says what arrives by
// when.
#pragma once

#include "pc/host.h"
#include "pc/midi_transport.h"

#include <cstdint>
#include <deque>

namespace tw {

class TimedTransport : public MidiTransport, public Timed {
  public:
    ~TimedTransport() override;
    TimedTransport(const TimedTransport&) = delete;
    TimedTransport& operator=(const TimedTransport&) = delete;

    bool receive(std::uint8_t& byte) override;
    // Its bytes arrive in the host's waits, on the thread that waits (and
    // when receive() looks).
    bool tap_arrivals(ArrivalTap tap) override;

  protected:
    explicit TimedTransport(Host& host); // serves this as a Timed object
    // The bytes that reached the interface by `now_us`, each through arrived().
    virtual void arrive(std::int64_t now_us) = 0;
    void arrived(std::uint8_t byte);
    std::size_t waiting() const { return queue_.size(); } // arrived, not received yet

    Host& host_;

  private:
    std::deque<std::uint8_t> queue_;
    ArrivalTap tap_;
};

} // namespace tw
