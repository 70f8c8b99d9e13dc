// Input from one port, output to another (--midi-in X --midi-out Y): what is
// read (and the host's wait on it) is the input's transport; what is sent
// goes to the output's.
#pragma once

#include "pc/midi_transport.h"

#include <memory>
#include <string>

namespace tw {

class SplitTransport : public ForwardingTransport {
  public:
    SplitTransport(std::unique_ptr<MidiTransport> in, std::unique_ptr<MidiTransport> out)
        : ForwardingTransport(std::move(in)), out_(std::move(out)) {}
    std::string name() const override { return inner().name() + " / " + out_->name(); }
    bool connected() const override { return inner().connected() && out_->connected(); }
    void send(const std::uint8_t* msg, std::size_t n) override { out_->send(msg, n); }
    void uart_mode(bool on) override {
        inner().uart_mode(on);
        out_->uart_mode(on);
    }

  private:
    std::unique_ptr<MidiTransport> out_;
};

} // namespace tw
