// Arbitrary bytes through the bank reader, both ways it reads: strictly, as
// what writes or sends a file's bank reads it, and taking every whole dump,
// as an import does. Taking what is whole never fails; each dump it takes
// stands at its offset as a whole dump of 24 bytes or a send (real-time bytes
// aside), the bank holds the last dump of each slot, and where the strict
// reading finds a bank the other finds the same bank and nothing damaged.
// Read as a Standard MIDI File's SysEx messages, every dump taken stands at
// an F0 event of the file, whatever the file's damage.
#include "bank/bank.h"
#include "bank/midi_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    BankReading whole;
    whole.whole_dumps = true;
    const BankRead taken = read_bank(data, size, whole);
    if (!taken.error.empty()) std::abort();
    Bank last;
    for (const BankDump& d : taken.dumps) {
        if (d.offset >= size || data[d.offset] != 0xF0 || d.slot < 0 || d.slot >= BANK_SLOTS)
            std::abort();
        // The message's bytes from the offset, real-time bytes left out: the body at 5..22.
        std::size_t k = d.offset + 1;
        int got = 1;
        PatchBody body{};
        for (; k < size && got < 23; ++k) {
            if (data[k] >= 0xF8) continue;
            if (got >= 5) body[std::size_t(got - 5)] = data[k];
            ++got;
        }
        if (got != 23 || body != d.body) std::abort();
        last.slot[std::size_t(d.slot)] = d.body;
    }
    if (!(last == taken.bank)) std::abort();
    const BankRead strict = read_bank(data, size);
    if (strict.error.empty()) {
        if (!(strict.bank == taken.bank) || !taken.damaged.empty()) std::abort();
    } else if (strict.bank.count() != 0) {
        std::abort();
    }
    if (is_midi_file(data, size)) {
        const MidiFileSysex sysex = midi_file_sysex(data, size);
        whole.file_offset = [&sysex](std::size_t k) { return midi_file_offset(sysex, k); };
        const BankRead events = read_bank(sysex.messages.data(), sysex.messages.size(), whole);
        for (const BankDump& d : events.dumps)
            if (d.offset >= size || data[d.offset] != 0xF0) std::abort();
    }
    return 0;
}
