// The Juno-106's 128 patch memories and their names on the panel: bank A or
// B, group 1-8, number 1-8, so slot 0 is A11, 7 is A18, 8 is A21, 63 is A88,
// 64 is B11 and 127 is B88. The slot is the patch byte of a patch dump.
#pragma once

#include <string>

namespace tw {

constexpr int BANK_SLOTS = 128;

std::string slot_name(int slot); // "A11".."B88"; slot is taken modulo 128
// "A11".."B88" in either case to 0..127; false when the text names no slot.
bool slot_of(const std::string& name, int& slot);

} // namespace tw
