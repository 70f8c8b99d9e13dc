// A bank file kept up to date while dumps come in: each new or changed slot
// is written to the file at once, so a kill or a power cut loses nothing
// taken so far. An existing file is taken up where it was left.
#pragma once

#include "bank/bank.h"

#include <string>

namespace tw {

enum class Taken { added, unchanged, replaced };

class BankKeeper {
  public:
    // Reads `path` when it exists (a bank that cannot be read is an error,
    // and so is a file with other makers' System Exclusive messages, which
    // its writes would drop), else starts empty. `skipped` gets the line
    // naming what its reading passed over, all of which carries no patch.
    bool open(const std::string& path, std::string& error, std::string& skipped);
    // The dump for `slot` (0..127) into the bank, written to the file when new or changed.
    // `channel` (1..16, 0: as before) is the one the dump came on: the file's dumps
    // carry the synthesizer's channel, so that a restore sends on it.
    // False with `error` when the write failed; the file then holds the bank as before.
    bool take(int slot, const PatchBody& body, Taken& taken, std::string& error, int channel = 0);
    const Bank& bank() const { return bank_; }
    int channel() const { return channel_; }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    Bank bank_;
    int channel_ = 1; // of every dump in the file
};

} // namespace tw
