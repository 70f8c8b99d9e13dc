// What stands behind the MPU-401's MIDI in and out: a real port (raw device,
// RtMidi), or the simulated synthesizer. The MPU-401 stand-in reads received
// bytes from it and hands it whole outgoing messages.
//
// A new transport: derive from MidiTransport, implement name, receive and
// send (the rest have defaults), and take the host first in its opener or
// constructor, as every transport does: the host whose waits serve its timed
// work (Host::add_timed) and which it wakes (Host::wake) when bytes arrive.
// A back end that connects to ports by name derives from the host's
// PortTransport (host/midi/port_transport.h), which does that for it.
// A transport that can be read in the host's own wait also derives from
// MidiHostWait and returns itself from host_wait().
//
// A new decorator (something in front of a transport): derive from
// ForwardingTransport and override only what it changes; every other method,
// the host-wait capability among them, reaches the transport behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tw {

struct MidiHostWait;

// Received bytes as they arrive, before anything reads them (see
// MidiTransport::tap_arrivals).
using ArrivalTap = std::function<void(const std::uint8_t* bytes, std::size_t n)>;

struct MidiTransport {
    virtual ~MidiTransport() = default;
    // The port in use, as the window title names it.
    virtual std::string name() const = 0;
    // False while the device has gone away (it is reopened when it is back).
    virtual bool connected() const { return true; }
    // The next received byte, if one is there; never blocks. Transports that
    // receive on a thread of their own queue the bytes and wake their host.
    virtual bool receive(std::uint8_t& byte) = 0;
    // One whole MIDI message to send.
    virtual void send(const std::uint8_t* msg, std::size_t n) = 0;
    // The interface entered UART mode (true) or was reset (false).
    virtual void uart_mode(bool /*on*/) {}
    // Reads now, on the caller's thread, what the device already holds and
    // the transport's own thread has not read yet: on a loaded machine that
    // thread may be held up while bytes sent in time wait in the kernel.
    // Never blocks. Transports that hand over only what their thread queued
    // have nothing to do.
    virtual void take_held() {}
    // The host-wait fast path, when this transport offers it; nullptr: it
    // does not, and keeps reading on its own thread and waking the host.
    virtual MidiHostWait* host_wait() { return nullptr; }
    // True when what is received comes from the simulated synthesizer, not
    // from one on a wire: its patches are no owner's.
    virtual bool simulated() const { return false; }
    // Hands every received byte to `tap` when it arrives, before it waits
    // for receive(), whether or not anything reads it then: on the thread that
    // takes it from the device (the transport's own, or the host's wait), in
    // order, also bytes that a full queue later loses. False: this transport
    // cannot. An empty `tap` removes it; once that call returns it is called
    // no more.
    virtual bool tap_arrivals(ArrivalTap /*tap*/) { return false; }
};

// A host whose wait polls descriptors may read the device itself, which
// spares a thread's wake-up for each arrival: after read_in_host_wait(true)
// the transport's own thread no longer reads; the host polls ready_fd() (-1
// while there is none, such as while the device is gone) and calls
// take_ready() with what the poll reported. The bytes still reach the
// MPU-401 through MidiTransport::receive.
struct MidiHostWait {
    virtual ~MidiHostWait() = default;
    virtual void read_in_host_wait(bool on) = 0;
    virtual int ready_fd() = 0;
    virtual void take_ready(short revents) = 0;
    // When the newest byte receive() handed out arrived, on the steady clock
    // in nanoseconds; < 0: not known. For the host's trace of its presents.
    virtual std::int64_t last_arrival_ns() const = 0;
};

// The one base of decorators: every method goes to the transport behind.
class ForwardingTransport : public MidiTransport {
  public:
    explicit ForwardingTransport(std::unique_ptr<MidiTransport> inner) : inner_(std::move(inner)) {}
    std::string name() const override { return inner_->name(); }
    bool connected() const override { return inner_->connected(); }
    bool receive(std::uint8_t& byte) override { return inner_->receive(byte); }
    void send(const std::uint8_t* msg, std::size_t n) override { inner_->send(msg, n); }
    void uart_mode(bool on) override { inner_->uart_mode(on); }
    void take_held() override { inner_->take_held(); }
    MidiHostWait* host_wait() override { return inner_->host_wait(); }
    bool simulated() const override { return inner_->simulated(); }
    bool tap_arrivals(ArrivalTap tap) override { return inner_->tap_arrivals(std::move(tap)); }

  protected:
    MidiTransport& inner() const { return *inner_; }

  private:
    std::unique_ptr<MidiTransport> inner_;
};

} // namespace tw
