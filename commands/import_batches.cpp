/*
 * Runs each file through import_file inside a shared transaction and holds its result back until
 * that transaction is committed. add() opens one when none is open and commits it once BATCH_TIME
 * has passed; finish() commits the rest. If a file or the commit fails, one_by_one() imports the
 * held files again.
 */
#include "commands/import_batches.h"

namespace tw {

namespace {

constexpr auto BATCH_TIME =
    std::chrono::milliseconds(100); // the longest a batch keeps the library to itself

} // namespace

bool ImportBatches::add(const std::string& path, bool must_read) {
    SettledFile f;
    f.path = path;
    f.must_read = must_read;
    if (!open_) {
        if (!lib_.begin(f.error)) {
            f.outcome = ImportOutcome::library_failed;
            settled_(f);
            return false;
        }
        open_ = true;
        began_ = std::chrono::steady_clock::now();
        made_before_ = made_;
    }
    f.outcome = import_file(lib_, path, f.imported, f.error, &made_);
    if (f.outcome == ImportOutcome::library_failed) {
        // import_file rolled the whole batch back.
        open_ = false;
        batch_.push_back(std::move(f));
        return one_by_one();
    }
    batch_.push_back(std::move(f));
    // Checked only after a file, so a slow file can stretch its batch beyond BATCH_TIME.
    if (std::chrono::steady_clock::now() - began_ >= BATCH_TIME) return commit_batch();
    return true;
}

bool ImportBatches::finish() {
    return !open_ || commit_batch();
}

bool ImportBatches::commit_batch() {
    open_ = false;
    std::string error;
    if (!lib_.commit(error)) return one_by_one(); // rolled back
    for (const SettledFile& f : batch_)
        settled_(f);
    batch_.clear();
    return true;
}

bool ImportBatches::one_by_one() {
    // made_ still tells of work that was rolled back; the second round must start from its state
    // at begin().
    made_ = made_before_;
    std::vector<SettledFile> files = std::move(batch_);
    batch_.clear();
    for (SettledFile& f : files) {
        f.error.clear();
        f.imported = ImportedFile{};
        f.outcome = import_file(lib_, f.path, f.imported, f.error, &made_);
        settled_(f);
        if (f.outcome == ImportOutcome::library_failed) return false;
    }
    return true;
}

} // namespace tw
