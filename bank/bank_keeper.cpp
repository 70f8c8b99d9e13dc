#include "bank/bank_keeper.h"

namespace tw {

bool BankKeeper::open(const std::string& path, std::string& error, std::string& skipped) {
    path_ = path;
    BankRead read;
    if (!load_bank(path, read, error, true)) return false;
    bank_ = read.bank;
    skipped = skipped_line(path, read);
    return true;
}

bool BankKeeper::take(int slot, const PatchBody& body, Taken& taken, std::string& error) {
    std::optional<PatchBody>& s = bank_.slot[slot & (BANK_SLOTS - 1)];
    if (s && *s == body) {
        taken = Taken::unchanged;
        return true;
    }
    const std::optional<PatchBody> before = s;
    taken = s ? Taken::replaced : Taken::added;
    s = body;
    if (save_bank(path_, bank_, error)) return true;
    s = before; // what the file holds
    return false;
}

} // namespace tw
