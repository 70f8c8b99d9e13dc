/*
 * Puts each dump of a capture into the patch library and keeps the library bank of that capture in
 * step with it. Opening settles the bank's key and name and the port once, and each later dump
 * uses them in a single transaction. Without an open library, taking a dump does nothing and
 * succeeds.
 */
#include "commands/capture_library.h"

#include "bank/slot.h"
#include "commands/library_import.h"

#include <ctime>
#include <filesystem>

namespace tw {

bool CaptureLibrary::open(const std::string& path, const std::string& bank_file,
                          const std::string& port, std::string& error) {
    lib_ = PatchLibrary::open(path, PatchLibrary::Access::read_write, error);
    if (!lib_) return false;
    notice_ = lib_->notice();
    if (!lib_->ready_to_change(error)) {
        lib_.reset();
        return false;
    }
    const std::time_t now = std::time(nullptr);
    std::tm day{};
    localtime_r(&now, &day);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &day);
    stem_ = std::filesystem::path(bank_file).stem().string();
    name_ = stem_ + " " + date;
    // Two files called juno.syx in different folders share the bank's name on one day, but the
    // full path keeps their keys apart.
    key_ = "capture " + std::string(date) + " " + absolute_path(bank_file);
    port_ = port;
    return true;
}

bool CaptureLibrary::take(int slot, const PatchBody& body, std::string& error) {
    if (!lib_) return true;
    PatchPlace place;
    place.kind = PatchPlace::received;
    place.port = port_;
    PatchLibrary::Added added;
    std::string made;
    // Changed as a copy, so that a rollback leaves slots_ without the id of a patch that was not
    // committed.
    BankSlots slots = slots_;
    bool ok = lib_->begin(error) &&
              lib_->add(body, place, stem_ + " " + slot_name(slot), false, added, error);
    if (ok) slots[std::size_t(slot)] = added.id;
    ok = ok && lib_->bank_of_file(key_, name_, slots, made, error) && lib_->commit(error);
    if (!ok) {
        lib_->rollback();
        // The dumps after it are tried without a wait: another program
        // holding the library must not hold up the capture dump after dump.
        lib_->wait_for_others(false);
        const bool first = !failed_;
        failed_ = true;
        return !first; // told once
    }
    slots_ = slots;
    return true;
}

} // namespace tw
