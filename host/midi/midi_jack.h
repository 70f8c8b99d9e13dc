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

#include "host/midi/midi_direction.h"
#include "host/midi/midi_receive_queue.h"
#include "pc/host.h"
#include "pc/midi_transport.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tw {

constexpr std::int64_t JACK_CHECK_INTERVAL_US = 1'000'000; // is the connection still there?
constexpr int JACK_SEND_WAIT_MS = 100; // how long a full output ring may hold up a message
constexpr std::size_t JACK_RING_BYTES = 64 * 1024; // each direction: 20 s of the MIDI wire

class JackTransport : public MidiTransport, public Timed {
  public:
    // `in_name`, `out_name`: the JACK ports (full names, as the listing
    // prints them) to receive from and send to, as `dir` needs; both empty: a
    // virtual pair named `own_name` that others connect to. `wanted`: the port
    // as the user named it, to find it again under a new name ("JUNOSIM-02"
    // for "JUNOSIM-01"). nullptr and one line in `error` when no server gives
    // a client or the ports cannot be connected. `on_event` runs on a thread of
    // ours after bytes arrived or the connection changed (default: wake
    // `host`, which may be nullptr).
    static std::unique_ptr<JackTransport>
    open(Host* host, const std::string& in_name, const std::string& out_name,
         const std::string& wanted, MidiDirection dir, std::string& error,
         const std::string& own_name = "TONEWRIGHT", std::function<void()> on_event = {});
    ~JackTransport() override;
    JackTransport(const JackTransport&) = delete;
    JackTransport& operator=(const JackTransport&) = delete;

    std::string name() const override;
    bool connected() const override { return connected_; }
    bool receive(std::uint8_t& byte) override;
    void send(const std::uint8_t* msg, std::size_t n) override;
    // While tapped, the thread that tells takes the bytes out of the input
    // ring as they come (the real-time thread cannot call the tap) into a
    // queue that receive() reads.
    bool tap_arrivals(ArrivalTap tap) override;

    std::int64_t next_deadline_us() override;
    void service(std::int64_t now_us) override;
    // Looks at the connection now (what service() does once a second):
    // notices it gone, or connects again when the port is back. Returns
    // connected().
    bool check();
    // Bytes received and lost so far: the input ring was full (the editor's
    // thread held up while a flood came), or a message too long for it.
    std::uint64_t dropped() const;

    struct Rt; // what the real-time thread touches

  private:
    JackTransport();
    bool open_client(); // our client and ports, activated
    void close_client();
    bool link();         // connects our ports to the peers'; true when all are
    bool linked() const; // our ports are connected to the peers' now
    void wait_cycles(unsigned n, std::chrono::milliseconds limit);
    void notify(); // wakes the thread that tells
    void run();    // that thread
    void tell();
    void take_ring(); // under receive_mutex_: the input ring's bytes through the tap into tapped_

    Host* host_ = nullptr;
    MidiDirection dir_ = MidiDirection::Both;
    bool virtual_ = false;
    std::string in_name_, out_name_, wanted_, own_name_;
    std::function<void()> on_event_;

    std::unique_ptr<Rt> rt_;
    std::atomic<bool> connected_{false};
    std::int64_t next_check_us_ = -1;
    std::mutex send_mutex_;    // senders, one at a time, into the output ring
    std::mutex receive_mutex_; // readers, one at a time, from the input ring
    std::uint8_t taken_[512];  // under receive_mutex_: bytes out of the ring, not yet read
    std::size_t taken_at_ = 0, taken_end_ = 0;
    bool tapped_ = false;         // under receive_mutex_: the ring is read into tapped_queue_
    MidiReceiveQueue tapped_queue_; // under receive_mutex_
    int event_fd_ = -1; // written when bytes came or the server went away
    std::atomic<bool> stop_{false};
    std::thread teller_;
};

} // namespace tw
