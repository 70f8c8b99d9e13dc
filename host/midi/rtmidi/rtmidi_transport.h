// MIDI through RtMidi, for the MIDI systems that have no transport of their
// own here (CoreMIDI, Windows MM; the ALSA sequencer and JACK are read
// directly). A port the user names is looked for in all of them; `virtual`
// creates a port pair that other programs connect to. SysEx passes (timing
// clock and active sensing do not).
#pragma once

#include "host/midi/midi_receive_queue.h"
#include "host/midi/port_transport.h"
#include "host/midi/rtmidi/rtmidi_ports.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tw {

class RtMidiTransport : public PortTransport {
  public:
    // `api`: the RtMidi::Api of the MIDI system of `desc`'s ports (listed by
    // rtmidi_ports()). nullptr and one line in `error` when they cannot be
    // opened. Bytes and changes are told on RtMidi's thread.
    static std::unique_ptr<RtMidiTransport> open(Host* host, PortDesc desc, int api,
                                                 std::string& error);
    ~RtMidiTransport() override;

    bool receive(std::uint8_t& byte) override;
    void send(const std::uint8_t* msg, std::size_t n) override;
    bool tap_arrivals(ArrivalTap tap) override {
        return tap_queue(queue_mutex_, queue_, std::move(tap));
    }

  private:
    RtMidiTransport(Host* host, PortDesc desc, int api);
    bool connect() override;
    bool still_there() override;
    void let_go() override;
    bool open_side(RtMidi& side, std::string& name);
    static void on_message(double, std::vector<unsigned char>* msg, void* self);

    const int api_;
    std::unique_ptr<RtMidiIn> in_;
    std::unique_ptr<RtMidiOut> out_;
    std::mutex queue_mutex_; // taken on RtMidi's thread too
    MidiReceiveQueue queue_;
    bool failed_ = false; // an error reported by this transport's RtMidi objects
};

} // namespace tw
