// The editor's --bank BANK.syx: a MIDI transport in front of the port that
// stores every patch dump arriving from the synthesizer in its slot of the
// bank file, as capture does, so playing through the patches backs them up.
// The editor sees the bytes unchanged.
#pragma once

#include "bank/bank_keeper.h"
#include "bank/dump_stream.h"
#include "pc/midi_transport.h"

#include <memory>
#include <string>

namespace tw {

class BankRecorder : public ForwardingTransport {
  public:
    // `keeper` opened on the bank file. Lines for standard error go to `tell`.
    BankRecorder(std::unique_ptr<MidiTransport> port, BankKeeper keeper,
                 void (*tell)(const std::string&));
    // Every byte goes on to the editor; a whole dump is also kept in the bank.
    // Everything else, the window's wait on the port too, is the port's.
    bool receive(std::uint8_t& byte) override;

  private:
    BankKeeper keeper_;
    void (*tell_)(const std::string&);
    DumpStream stream_;
    bool write_failed_ = false; // told once; later dumps are tried again
};

} // namespace tw
