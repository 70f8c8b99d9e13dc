// What stands behind the MPU-401's MIDI in and out: a real port (raw device,
// RtMidi), or the simulated synthesizer. The MPU-401 stand-in reads received
// bytes from it and hands it whole outgoing messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tw {

struct MidiTransport {
    virtual ~MidiTransport() = default;
    // The port in use, as the window title names it.
    virtual std::string name() const = 0;
    // False while the device has gone away (it is reopened when it is back).
    virtual bool connected() const { return true; }
    // The next received byte, if one is there; never blocks. Transports that
    // receive on a thread of their own queue the bytes and wake the host
    // they were opened for.
    virtual bool receive(std::uint8_t& byte) = 0;
    // One whole MIDI message to send.
    virtual void send(const std::uint8_t* msg, std::size_t n) = 0;
    // The interface entered UART mode (true) or was reset (false).
    virtual void uart_mode(bool /*on*/) {}
};

} // namespace tw
