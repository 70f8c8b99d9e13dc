// Files into the library in batches: one transaction for the files of about a
// tenth of a second, so that an import of a thousand files commits a few
// times rather than a thousand. Each file still lands whole or not at all: a
// kill or a power cut loses the last batch's files whole, and a batch the
// library refuses (a full disk) is rolled back and its files imported again
// one transaction each, so that the library keeps every file before the one
// that did not fit. The editor's writes and another import wait at most a
// batch for the library.
#pragma once

#include "commands/library_import.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tw {

// What became of one file, told once its patches are in the library for good
// (or could not be read, or the library refused them).
struct SettledFile {
    std::string path;
    bool must_read = false;
    ImportOutcome outcome = ImportOutcome::imported;
    ImportedFile imported;
    std::string error;
};

class ImportBatches {
  public:
    using Settled = std::function<void(const SettledFile&)>;
    ImportBatches(PatchLibrary& lib, Settled settled) : lib_(lib), settled_(std::move(settled)) {}
    // The file into the library; its SettledFile follows when its batch is
    // committed. False once the library refused a file: every file before it
    // has been settled, that one too (library_failed), and nothing more is taken.
    bool add(const std::string& path, bool must_read);
    // Commits the last batch; false as for add().
    bool finish();

  private:
    bool commit_batch();
    // The batch rolled back: its files one transaction each, until one fails.
    bool one_by_one();

    PatchLibrary& lib_;
    Settled settled_;
    std::vector<SettledFile> batch_;
    MadeHere made_, made_before_;
    bool open_ = false;
    std::chrono::steady_clock::time_point began_{};
};

} // namespace tw
