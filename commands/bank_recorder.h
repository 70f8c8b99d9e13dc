// The editor's --bank BANK.syx: a MIDI transport in front of the port that
// stores every patch dump arriving from the synthesizer in its slot of the
// bank file, as capture does, so playing through the patches backs them up.
// The editor sees the bytes unchanged.
#pragma once

#include "bank/bank_keeper.h"
#include "bank/dump_stream.h"
#include "platform/midi_transport.h"

#include <memory>
#include <string>

namespace tw {

class BankRecorder : public MidiTransport {
  public:
    // `keeper` opened on the bank file. Lines for standard error go to `tell`.
    BankRecorder(std::unique_ptr<MidiTransport> port, BankKeeper keeper,
                 void (*tell)(const std::string&));

    std::string name() const override { return port_->name(); }
    bool connected() const override { return port_->connected(); }
    bool receive(std::uint8_t& byte) override;
    void send(const std::uint8_t* msg, std::size_t n) override { port_->send(msg, n); }
    void uart_mode(bool on) override { port_->uart_mode(on); }
    // The window's wait reads the port's device as it would without the recorder.
    std::int64_t last_arrival_ns() const override { return port_->last_arrival_ns(); }
    void read_in_host_wait(bool on) override { port_->read_in_host_wait(on); }
    int ready_fd() override { return port_->ready_fd(); }
    void take_ready(short revents) override { port_->take_ready(revents); }
    void take_held() override { port_->take_held(); }

  private:
    std::unique_ptr<MidiTransport> port_;
    BankKeeper keeper_;
    void (*tell_)(const std::string&);
    DumpStream stream_;
    bool write_failed_ = false; // told once; later dumps are tried again
};

} // namespace tw
