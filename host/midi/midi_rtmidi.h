// MIDI through RtMidi, for the MIDI systems that have no transport of their
// own here (CoreMIDI, Windows MM; the ALSA sequencer and JACK are read
// directly). A port the user names is looked for in all of them; `virtual`
// creates a port pair that other programs connect to. SysEx passes (timing
// clock and active sensing do not). A port that goes away is looked for
// again once a second until it is back.
#pragma once

#include "pc/host.h"
#include "host/midi/midi_direction.h"
#include "host/midi/rtmidi_ports.h"
#include "host/midi/midi_receive_queue.h"
#include "pc/midi_transport.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tw {

constexpr std::int64_t RTMIDI_CHECK_INTERVAL_US = 1'000'000; // is the port still there?

class RtMidiTransport : public MidiTransport, public Timed {
  public:
    // `port`: "virtual", or a port name or number as list_midi_ports prints it
    // (a number counts the ports of its direction from 0; a name matches as
    // printed, else as a part of it regardless of case). `own_name` names our
    // client and ports. nullptr and one line in `error` when no port matches
    // or it cannot be opened. `host` (may be nullptr) serves the reconnect
    // checks in its waits; `on_event` runs on RtMidi's thread after bytes
    // arrived or the connection changed (default: wake `host`).
    static std::unique_ptr<RtMidiTransport> open(Host* host, const std::string& port,
                                                 MidiDirection dir, std::string& error,
                                                 const std::string& own_name = "TONEWRIGHT",
                                                 std::function<void()> on_event = {});
    ~RtMidiTransport() override;
    RtMidiTransport(const RtMidiTransport&) = delete;
    RtMidiTransport& operator=(const RtMidiTransport&) = delete;

    std::string name() const override;
    bool connected() const override { return connected_; }
    bool receive(std::uint8_t& byte) override;
    void send(const std::uint8_t* msg, std::size_t n) override;
    bool tap_arrivals(ArrivalTap tap) override { return tap_queue(queue_mutex_, queue_, std::move(tap)); }

    std::int64_t next_deadline_us() override;
    void service(std::int64_t now_us) override;

    int api() const { return api_; }
    // Looks at the port now (what service() does once a second): notices it
    // gone, or reopens it when it is back. Returns connected().
    bool check();

  private:
    RtMidiTransport() = default;
    bool connect();
    void disconnect();
    bool still_there();
    void tell();
    static void on_message(double, std::vector<unsigned char>* msg, void* self);

    int api_ = 0;
    bool virtual_ = false;
    MidiDirection dir_ = MidiDirection::Both;
    std::string in_name_, out_name_; // the peer ports (not used for a virtual pair)
    std::string spec_;               // the port as the user named it
    std::string own_name_;
    std::unique_ptr<RtMidiIn> in_;
    std::unique_ptr<RtMidiOut> out_;
    std::atomic<bool> connected_{false};
    std::int64_t next_check_us_ = -1;
    std::mutex queue_mutex_; // taken on RtMidi's thread too
    MidiReceiveQueue queue_;
    std::function<void()> on_event_;
    bool failed_ = false;  // an error reported by this transport's RtMidi objects
    Host* host_ = nullptr; // serves the checks as a Timed object; nullptr: none
};

} // namespace tw
