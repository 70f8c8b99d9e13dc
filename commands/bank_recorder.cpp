/*
 * Picks complete patch dumps out of the bytes a port receives, hands each to the base class with
 * keep, and writes the batches that come back through the bank keeper. The failing_ flag carries
 * the outcome of one write to the next, so a lasting failure is told once and so is its end.
 */
#include "commands/bank_recorder.h"

#include "bank/slot.h"

#include <array>

namespace tw {

BankRecorder::BankRecorder(std::unique_ptr<MidiTransport> port, BankKeeper keeper,
                           void (*tell)(const std::string&))
    : Recorder(std::move(port), RECORDER_RETRY), keeper_(std::move(keeper)), tell_(tell) {
    // Comes last, when keeper_, tell_ and stream_ are built, since dumps may arrive from here on.
    start_taking();
}

std::size_t BankRecorder::lost(const std::deque<SlotDump>& left) {
    // Each slot once, in the order the dumps came.
    std::string slots;
    std::size_t count = 0;
    std::array<bool, BANK_SLOTS> named{};
    for (const SlotDump& d : left) {
        // The mask keeps the index inside named; it works only while BANK_SLOTS is a power of two.
        const int slot = d.slot & (BANK_SLOTS - 1);
        if (named[slot]) continue;
        named[slot] = true;
        slots += (count++ ? ", " : "") + slot_name(slot);
    }
    if (count > 0)
        tell_(keeper_.path() + " could not be written: the " + (count == 1 ? "dump" : "dumps") +
              " received for " + slots + (count == 1 ? " is" : " are") + " not in it");
    return count;
}

void BankRecorder::take(const std::uint8_t* bytes, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) {
        if (!stream_.feed(bytes[k]) || stream_.last().kind != JunoMessage::dump) continue;
        const JunoMessage& m = stream_.last();
        keep({m.slot, m.body, m.channel});
    }
}

bool BankRecorder::write(const std::deque<SlotDump>& batch) {
    // A dump written before, in a batch tried again, changes nothing and
    // writes nothing.
    for (const SlotDump& d : batch) {
        Taken taken = Taken::unchanged;
        std::string error;
        if (keeper_.take(d.slot, d.body, taken, error, d.channel)) continue;
        if (!failing_)
            tell_(error + ": " + slot_name(d.slot) +
                  " is not in the bank yet: it and the dumps after it are kept and tried again");
        failing_ = true;
        // Stopping here keeps the order: an older dump tried again cannot overwrite a newer one
        // for the same slot.
        return false;
    }
    if (failing_) tell_(keeper_.path() + " written again: every dump received is in it");
    failing_ = false;
    return true;
}

} // namespace tw
