#include "bank/bank_keeper.h"

namespace tw {

bool BankKeeper::open(const std::string& path, std::string& error, std::string& skipped) {
    path_ = path;
    BankRead read;
    if (!load_bank(path, read, error, true)) {
        // Read strictly: a dump damaged or a slot dumped twice would be gone
        // after the first dump taken, the file being written as a bank.
        if (!read.unreadable)
            error += "; writing the bank would drop what the file holds (tonewright import takes "
                     "every whole dump)";
        return false;
    }
    // The file is written as dumps alone: another maker's message in it, which
    // a bank cannot hold, would be gone after the first dump taken.
    if (!read.skipped.empty()) {
        error = path + ": holds " + std::to_string(read.skipped.size()) +
                " other System Exclusive message" + (read.skipped.size() == 1 ? "" : "s") +
                ", which writing the bank would drop (" + read.skipped.front() +
                (read.skipped.size() > 1 ? " ..." : "") + "); keep the bank in a file of its own";
        return false;
    }
    bank_ = read.bank;
    channel_ = read.channel ? read.channel : 1;
    skipped = skipped_line(path, read);
    return true;
}

bool BankKeeper::take(int slot, const PatchBody& body, Taken& taken, std::string& error,
                      int channel) {
    std::optional<PatchBody>& s = bank_.slot[slot & (BANK_SLOTS - 1)];
    const int channel_before = channel_;
    if (channel >= 1 && channel <= 16) channel_ = channel;
    taken = !s ? Taken::added : *s == body ? Taken::unchanged : Taken::replaced;
    if (taken == Taken::unchanged && channel_ == channel_before) return true;
    const std::optional<PatchBody> before = s;
    s = body;
    if (save_bank(path_, bank_, error, channel_)) return true;
    s = before; // what the file holds
    channel_ = channel_before;
    return false;
}

} // namespace tw
