// A decorator that takes every received byte as it arrives: through the tap
// of the transport behind it (MidiTransport::tap_arrivals), whatever screen
// the editor shows and whether or not it reads the port then, or, where that
// transport cannot be tapped, as receive() hands the bytes out. Several may
// stand in front of one port (--bank's recorder and the library's): a tap
// asked of this one is chained behind its own, on the port, so that each
// takes every byte, in order.
#pragma once

#include "pc/midi_transport.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tw {

class TappingTransport : public ForwardingTransport {
  public:
    bool receive(std::uint8_t& byte) override;
    // `tap` gets each byte after this decorator's take() has had it.
    bool tap_arrivals(ArrivalTap tap) override;

  protected:
    using ForwardingTransport::ForwardingTransport;
    // From the end of the derived class's constructor: take() gets the bytes.
    void start_taking();
    // At the start of the derived class's destructor: once it returns,
    // take() is called no more (the port lets the tap go under its lock).
    void stop_taking();
    // Received bytes in order, on the thread that takes them from the device
    // (or the caller of receive()). Never blocks for long: the port's reader
    // waits meanwhile.
    virtual void take(const std::uint8_t* bytes, std::size_t n) = 0;

  private:
    bool tapped_ = false; // the port hands its bytes over as they arrive
};

} // namespace tw
