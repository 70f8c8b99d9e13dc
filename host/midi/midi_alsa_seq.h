// MIDI through the ALSA sequencer, read with alsa-lib directly: a client of
// our own with one port, connected to the ports the user names, or, for a
// virtual port, waiting for other programs to connect to it. Each received
// event goes into the bounded receive queue as its bytes, as it comes: a
// System Exclusive message that never ends takes no memory beyond the queue
// (RtMidi's ALSA input gathers one until its F7, without a limit). A peer
// that goes away (an interface unplugged, a program ended), also one that
// comes back under the same client and port numbers, is seen by our
// connection to it being gone, and its port is looked for again once a
// second and at once when the sequencer announces a new one.
#pragma once

#include "pc/host.h"
#include "host/midi/midi_direction.h"
#include "host/midi/midi_receive_queue.h"
#include "pc/midi_transport.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct _snd_seq;
struct snd_midi_event;
struct snd_seq_event;

namespace tw {

constexpr std::int64_t ALSA_SEQ_CHECK_INTERVAL_US = 1'000'000; // is the connection still there?
constexpr int ALSA_SEQ_SEND_WAIT_MS = 100; // how long a full sequencer may hold up a message

// A port of the sequencer as the listing names it: "CLIENT:PORT c:p".
struct AlsaSeqPort {
    std::string name;
    int client = -1, port = -1;
};
// The number pair at the end of a listed name; false when there is none.
bool alsa_seq_address(const std::string& name, int& client, int& port);

class AlsaSeqTransport : public MidiTransport, public Timed {
  public:
    // `in_name`, `out_name`: the ports (as the listing names them) to receive
    // from and send to, as `dir` needs; both empty: a virtual port named
    // `own_name` that others connect to. `wanted`: the port as the user named
    // it, to find it again under new numbers. nullptr and one line in `error`
    // when the sequencer cannot be opened or the ports not connected.
    // `on_event` runs on the reader thread after bytes arrived or the
    // connection changed (default: wake `host`, which may be nullptr).
    static std::unique_ptr<AlsaSeqTransport> open(Host* host, const std::string& in_name,
                                                  const std::string& out_name,
                                                  const std::string& wanted, MidiDirection dir,
                                                  std::string& error,
                                                  const std::string& own_name = "TONEWRIGHT",
                                                  std::function<void()> on_event = {});
    ~AlsaSeqTransport() override;
    AlsaSeqTransport(const AlsaSeqTransport&) = delete;
    AlsaSeqTransport& operator=(const AlsaSeqTransport&) = delete;

    std::string name() const override;
    bool connected() const override { return connected_; }
    bool receive(std::uint8_t& byte) override;
    void send(const std::uint8_t* msg, std::size_t n) override;
    void take_held() override;
    bool tap_arrivals(ArrivalTap tap) override { return tap_queue(queue_mutex_, queue_, std::move(tap)); }

    std::int64_t next_deadline_us() override;
    void service(std::int64_t now_us) override;
    // Looks at the connection now (what service() does once a second):
    // notices it gone, or connects again when the port is back. Returns
    // connected().
    bool check();
    // Bytes the receive queue dropped so far (a flood, an endless message).
    std::uint64_t dropped();

  private:
    AlsaSeqTransport() = default;
    bool start(std::string& error);
    bool connect();    // under seq_mutex_
    void disconnect(); // under seq_mutex_
    bool still_there();
    void drain();      // under seq_mutex_: every event waiting, into the queue
    void take(const snd_seq_event* ev);
    void run();        // the reader thread
    void tell();
    std::vector<AlsaSeqPort> ports(bool input);

    Host* host_ = nullptr;
    MidiDirection dir_ = MidiDirection::Both;
    bool virtual_ = false;
    std::string in_name_, out_name_, wanted_, own_name_;
    AlsaSeqPort in_, out_; // the peers while connected
    std::function<void()> on_event_;

    std::mutex seq_mutex_; // alsa-lib's handle is used by one thread at a time
    _snd_seq* seq_ = nullptr;
    snd_midi_event* decoder_ = nullptr;
    snd_midi_event* encoder_ = nullptr;
    std::size_t encoder_size_ = 0;
    int client_ = -1, port_ = -1;

    std::atomic<bool> connected_{false};
    std::atomic<bool> recheck_{false}; // the sequencer announced a change of ports
    std::int64_t next_check_us_ = -1;
    std::mutex queue_mutex_;
    MidiReceiveQueue queue_;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

} // namespace tw
