// capture's dumps into the patch library: each one a received patch with the
// port and the time, and the capture kept as a library bank named after the
// bank file and the day it was made.
#pragma once

#include "bank/patch.h"
#include "patchlib/patch_library.h"

#include <memory>
#include <string>

namespace tw {

class CaptureLibrary {
  public:
    // Opens the library at `path` for the capture into `bank_file` from `port`.
    // False with `error` when it cannot be opened or written (read-only,
    // damaged): the capture then goes on without it.
    bool open(const std::string& path, const std::string& bank_file, const std::string& port,
              std::string& error);
    // How the library is kept, when not as usual (PatchLibrary::notice()).
    const std::string& notice() const { return notice_; }
    // One dump into the library and the capture's bank, in one transaction.
    // Nothing to do when not opened. False with `error` the first time a write fails.
    bool take(int slot, const PatchBody& body, std::string& error);

  private:
    std::unique_ptr<PatchLibrary> lib_;
    std::string key_;  // the capture's bank: this file on this day
    std::string name_; // "juno 2026-12-25"
    std::string stem_; // "juno"
    std::string port_;
    std::string notice_;
    BankSlots slots_{};
    bool failed_ = false;
};

} // namespace tw
