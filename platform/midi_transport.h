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
    // When the newest byte receive() handed out arrived, on the steady clock
    // in nanoseconds; < 0: not known. For the host's trace of its presents.
    virtual std::int64_t last_arrival_ns() const { return -1; }
    // A host whose wait polls descriptors may read the device itself, which
    // spares a thread's wake-up for each arrival: after read_in_host_wait(true)
    // the transport's own thread no longer reads; the host polls ready_fd()
    // (-1 while there is none, such as while the device is gone) and calls
    // take_ready() with what the poll reported. Transports that cannot keep
    // reading on their own thread and waking the host.
    virtual void read_in_host_wait(bool /*on*/) {}
    virtual int ready_fd() { return -1; }
    virtual void take_ready(short /*revents*/) {}
    // Reads now, on the caller's thread, what the device already holds and
    // the transport's own thread has not read yet: on a loaded machine that
    // thread may be held up while bytes sent in time wait in the kernel.
    // Never blocks. Transports that hand over only what their thread queued
    // have nothing to do.
    virtual void take_held() {}
    // The interface entered UART mode (true) or was reset (false).
    virtual void uart_mode(bool /*on*/) {}
};

} // namespace tw
