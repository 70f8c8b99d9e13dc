/*
 * Judges a message whole by matching its byte count to its type's length, then checking both ends
 * and the bytes between.
 */
#include "midi/message_check.h"

#include "midi/messages.h"

namespace tw {

int message_length(std::uint8_t type) {
    if (type == PATCH_DUMP) return DUMP_LENGTH;
    if (type == PATCH_SEND) return SEND_LENGTH;
    if (type == PARAMETER_CHANGE) return CHANGE_LENGTH;
    return 0;
}

bool whole_message(const std::uint8_t* m, int n) {
    // An unknown type's length 0 fails too, since n is at least 3 here.
    if (n <= MSG_TYPE || n != message_length(m[MSG_TYPE])) return false;
    if (m[MSG_START] != SYSEX_START || m[n - 1] != SYSEX_END) return false;
    for (int k = 1; k < n - 1; ++k)
        if (m[k] >= DATA_LIMIT) return false;
    return true;
}

} // namespace tw
