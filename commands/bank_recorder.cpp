/*
 * Passes the port's bytes on unchanged while a dump parser reads along; when a byte completes a
 * dump, the dump is offered to the bank before that byte is returned.
 */
#include "commands/bank_recorder.h"

namespace tw {

BankRecorder::BankRecorder(std::unique_ptr<MidiTransport> port, BankKeeper keeper,
                           void (*tell)(const std::string&))
    : ForwardingTransport(std::move(port)), keeper_(std::move(keeper)), tell_(tell) {}

bool BankRecorder::receive(std::uint8_t& byte) {
    if (!ForwardingTransport::receive(byte)) return false;
    if (stream_.feed(byte) && stream_.last().kind == JunoMessage::dump) {
        Taken taken = Taken::unchanged;
        std::string error;
        const JunoMessage& m = stream_.last();
        if (keeper_.take(m.slot, m.body, taken, error, m.channel)) {
            write_failed_ = false;
        } else if (!write_failed_) {
            // A run of failed writes is told once; a dump that is stored resets this, so a later
            // failure is told anew.
            write_failed_ = true;
            tell_(error + ": " + slot_name(m.slot) + " is not in the bank");
        }
    }
    return true;
}

} // namespace tw
