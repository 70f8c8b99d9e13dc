#include "commands/bank_recorder.h"

#include "bank/slot.h"

namespace tw {

BankRecorder::BankRecorder(std::unique_ptr<MidiTransport> port, BankKeeper keeper,
                           void (*tell)(const std::string&))
    : TappingTransport(std::move(port)), keeper_(std::move(keeper)), tell_(tell),
      queue_([this](const std::deque<Dump>& batch) { return write(batch); },
             std::chrono::milliseconds(0)) {
    start_taking();
}

BankRecorder::~BankRecorder() {
    stop_taking(); // no byte reaches take() after this; queue_ then writes what waits
}

void BankRecorder::take(const std::uint8_t* bytes, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) {
        if (!stream_.feed(bytes[k]) || stream_.last().kind != JunoMessage::dump) continue;
        const JunoMessage& m = stream_.last();
        queue_.push({m.slot, m.body, m.channel});
    }
}

bool BankRecorder::write(const std::deque<Dump>& batch) {
    for (const Dump& d : batch) {
        Taken taken = Taken::unchanged;
        std::string error;
        if (keeper_.take(d.slot, d.body, taken, error, d.channel)) {
            write_failed_ = false;
        } else if (!write_failed_) {
            write_failed_ = true;
            tell_(error + ": " + slot_name(d.slot) + " is not in the bank");
        }
    }
    return true;
}

} // namespace tw
