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

#include "host/midi/midi_receive_queue.h"
#include "host/midi/port_names.h"
#include "host/midi/port_transport.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct _snd_seq;
struct snd_midi_event;
struct snd_seq_event;

namespace tw {

constexpr const char* ALSA_SEQ_DEVICE = "/dev/snd/seq";

// A port of the sequencer as the listing names it: "CLIENT:PORT c:p".
struct AlsaSeqPort {
    std::string name;
    int client = -1, port = -1;
};
// The number pair at the end of a listed name; false when there is none.
bool alsa_seq_address(const std::string& name, int& client, int& port);

// The sequencer can be opened (its device is there and ours to use).
bool alsa_seq_present();
// Every port of the sequencer that carries MIDI, inputs (those we receive
// from) first, as the listing names them; none without the sequencer.
std::vector<MidiPortInfo> alsa_seq_ports();

class AlsaSeqTransport : public PortTransport {
  public:
    // nullptr and one line in `error` when the sequencer cannot be opened or
    // the ports not connected. Bytes and changes are told on the reader thread.
    static std::unique_ptr<AlsaSeqTransport> open(Host* host, PortDesc desc, std::string& error);
    ~AlsaSeqTransport() override;

    bool receive(std::uint8_t& byte) override;
    void send(const std::uint8_t* msg, std::size_t n) override;
    void take_held() override;
    bool tap_arrivals(ArrivalTap tap) override {
        return tap_queue(queue_mutex_, queue_, std::move(tap));
    }
    // Bytes the receive queue dropped so far (a flood, an endless message).
    std::uint64_t dropped();

  private:
    AlsaSeqTransport(Host* host, PortDesc desc) : PortTransport(host, std::move(desc), "ALSA") {}
    bool start(std::string& error);
    bool connect() override;     // under seq_mutex_
    bool still_there() override; // under seq_mutex_
    void let_go() override;      // under seq_mutex_
    bool check_due() const override { return recheck_; }
    void look() override;
    void drain(); // under seq_mutex_: every event waiting, into the queue
    void take(const snd_seq_event* ev);
    void run(); // the reader thread

    AlsaSeqPort in_, out_; // the peers while connected

    std::mutex seq_mutex_; // alsa-lib's handle is used by one thread at a time
    _snd_seq* seq_ = nullptr;
    snd_midi_event* decoder_ = nullptr;
    snd_midi_event* encoder_ = nullptr;
    std::size_t encoder_size_ = 0;
    int client_ = -1, port_ = -1;

    std::atomic<bool> recheck_{false}; // the sequencer announced a change of ports
    std::mutex queue_mutex_;
    MidiReceiveQueue queue_;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

} // namespace tw
