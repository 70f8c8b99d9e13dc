// The editor's --bank BANK.syx: a MIDI transport in front of the port that
// stores every patch dump arriving from the synthesizer in its slot of the
// bank file, as capture does, so playing through the patches backs them up.
// The editor sees the bytes unchanged. The dumps are taken on the port's side
// as they arrive (TappingTransport), whatever screen the editor shows, so
// that a dump that comes while the library screen or the intro is open, or
// that a flood later pushes out of the port's queue, is stored all the same;
// the file is written on a thread of the recorder's own, so a slow disk
// never holds up the port's reader or the editor.
#pragma once

#include "bank/bank_keeper.h"
#include "bank/dump_stream.h"
#include "pc/recorder.h"

#include <memory>
#include <string>

namespace tw {

// A patch dump as the recorder keeps it: its slot, its body and the MIDI
// channel it came on.
struct SlotDump {
    int slot;
    PatchBody body;
    int channel;
};

class BankRecorder : public Recorder<SlotDump> {
  public:
    // `keeper` opened on the bank file. Lines for standard error go to `tell`,
    // called on the recorder's writing thread.
    BankRecorder(std::unique_ptr<MidiTransport> port, BankKeeper keeper,
                 void (*tell)(const std::string&));
    ~BankRecorder() override { finish(); }

  private:
    void take(const std::uint8_t* bytes, std::size_t n) override;
    // Each dump into its slot, in order; false at the first that cannot be
    // written, which with those after it is tried again every RECORDER_RETRY
    // (told when it first fails, and when the file is written again).
    bool write(const std::deque<SlotDump>& batch) override;
    // The slots whose dumps the last try could not write, told.
    std::size_t lost(const std::deque<SlotDump>& left) override;

    BankKeeper keeper_; // the writing thread's alone
    void (*tell_)(const std::string&);
    DumpStream stream_;
    bool failing_ = false; // the file could not be written; told
};

} // namespace tw
