// MIDI through a JACK server, with libjack directly: one client of our own
// with an input and an output port, connected to the ports the user names,
// or, for a virtual pair, waiting for other programs to connect to them.
//
// The server calls our process callback on its real-time thread once a
// cycle, and a client that is late stops the whole graph: every program's
// audio and MIDI on the server ("client ... was not finished"). So that
// callback only copies event bytes between the port buffers and two
// lock-free rings made beforehand: it takes no lock, allocates nothing and
// calls nothing that may wait. A thread of ours tells the host that bytes
// came; the editor's thread takes them from the ring.
//
// A peer that goes away (a program ended, a bridge to an interface that was
// unplugged), also one that comes back under the same port name, is seen by
// our connection to it being gone; its port is looked for again once a
// second and connected when it is back. A server that goes away is noticed
// at once, and a new client is asked for once a second.
#pragma once

#include "host/midi/midi_receive_queue.h"
#include "host/midi/port_names.h"
#include "host/midi/port_transport.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tw {

constexpr std::size_t JACK_RING_BYTES = 64 * 1024; // each direction: 20 s of the MIDI wire

// Every MIDI port of the JACK server, inputs (those we receive from) first,
// by their full names; none without a server.
std::vector<MidiPortInfo> jack_ports();

class JackTransport : public PortTransport {
  public:
    // `desc.in_name`, `out_name`: full JACK port names, as the listing prints
    // them. nullptr and one line in `error` when no server gives a client or
    // the ports cannot be connected. Bytes and changes are told on a thread of
    // ours.
    static std::unique_ptr<JackTransport> open(Host* host, PortDesc desc, std::string& error);
    ~JackTransport() override;

    bool receive(std::uint8_t& byte) override;
    void send(const std::uint8_t* msg, std::size_t n) override;
    // While tapped, the thread that tells takes the bytes out of the input
    // ring as they come (the real-time thread cannot call the tap) into a
    // queue that receive() reads.
    bool tap_arrivals(ArrivalTap tap) override;
    // Bytes received and lost so far: the input ring (or, while tapped, the
    // queue after it) was full (the editor's thread held up while a flood
    // came), or a message too long for it.
    std::uint64_t dropped() const;

    struct Rt; // what the real-time thread touches

  private:
    JackTransport(Host* host, PortDesc desc);
    bool open_client(); // our client and ports, activated
    void close_client();
    bool connect() override;     // a client again if the server dropped ours, then link()
    bool still_there() override; // linked()
    void let_go() override;      // what waits to be sent is dropped
    // A server that went away is noticed at once.
    bool check_due() const override;
    bool link();         // connects our ports to the peers'; true when all are
    bool linked() const; // our ports are connected to the peers' now
    void wait_cycles(unsigned n, std::chrono::milliseconds limit);
    void run();       // the thread that tells
    void take_ring(); // under receive_mutex_: the input ring's bytes through the tap into tapped_

    std::unique_ptr<Rt> rt_;
    std::mutex send_mutex_;    // senders, one at a time, into the output ring
    std::mutex receive_mutex_; // readers, one at a time, from the input ring
    std::uint8_t taken_[512];  // under receive_mutex_: bytes out of the ring, not yet read
    std::size_t taken_at_ = 0, taken_end_ = 0;
    bool tapped_ = false;           // under receive_mutex_: the ring is read into tapped_queue_
    MidiReceiveQueue tapped_queue_; // under receive_mutex_
    std::atomic<std::uint64_t> tapped_dropped_{0}; // what tapped_queue_ lost to overflow
    int event_fd_ = -1; // written when bytes came or the server went away
    std::atomic<bool> stop_{false};
    std::thread teller_;
};

} // namespace tw
