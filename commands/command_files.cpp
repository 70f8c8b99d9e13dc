#include "commands/command_files.h"

namespace tw {

bool load_command_bank(const CommandForm& form, const std::string& path, BankRead& out) {
    std::string error;
    if (!load_bank(path, out, error)) {
        command_tell(form, error);
        return false;
    }
    if (std::string s = skipped_line(path, out); !s.empty()) command_tell(form, s);
    return true;
}

int chosen_slot(const CommandForm& form, const std::string& path, const Bank& bank, int patch) {
    if (patch < 0 && bank.count() != 1) {
        command_tell(form, path + " holds " + std::to_string(bank.count()) +
                               " patches: name one with --patch A11");
        return -1;
    }
    for (int s = 0; patch < 0 && s < BANK_SLOTS; ++s)
        if (bank.slot[s]) patch = s;
    if (!bank.slot[patch]) {
        command_tell(form, path + " holds no patch in " + slot_name(patch));
        return -1;
    }
    return patch;
}

} // namespace tw
