/*
 * Converts between slot numbers and panel names by splitting the slot into 64s, 8s and ones.
 */
#include "bank/slot.h"

#include <cctype>

namespace tw {

std::string slot_name(int slot) {
    // The mask wraps negatives too: -1 becomes 127, B88.
    slot &= BANK_SLOTS - 1;
    std::string s = "A11";
    s[0] = static_cast<char>('A' + slot / 64);
    s[1] = static_cast<char>('1' + slot / 8 % 8);
    s[2] = static_cast<char>('1' + slot % 8);
    return s;
}

bool slot_of(const std::string& name, int& slot) {
    if (name.size() != 3) return false;
    char b = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    if ((b != 'A' && b != 'B') || name[1] < '1' || name[1] > '8' || name[2] < '1' || name[2] > '8')
        return false;
    // B23 gives 64 + 8 + 2 = 74.
    slot = (b - 'A') * 64 + (name[1] - '1') * 8 + (name[2] - '1');
    return true;
}

} // namespace tw
