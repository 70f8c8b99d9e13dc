// Reading a bank file's bytes. Each message runs from 0xF0 to the next byte
// of 0x80 or more: 0xF7 ends it whole; any other such byte, or the end of the
// file, means the message was cut there.
#include "bank/bank.h"

#include "midi/messages.h"

namespace tw {

namespace {

std::string at(std::size_t offset) {
    return "byte " + std::to_string(offset) + ": ";
}

// The offset of the first byte of 0x80 or more after `start`, or n.
std::size_t message_end(const std::uint8_t* b, std::size_t n, std::size_t start) {
    std::size_t e = start + 1;
    while (e < n && b[e] < 0x80)
        ++e;
    return e;
}

// What is wrong with a patch dump or send at `start` that does not reach a
// 0xF7 at `e` (another status byte there, or the end of the file).
std::string broken_patch(const std::uint8_t* b, std::size_t n, std::size_t start, std::size_t e) {
    const std::size_t length = e - start;
    if (length < DUMP_END) {
        if (e == n)
            return "is cut short (" + std::to_string(length) +
                   " of 24 bytes, then the end of the file)";
        if (b[e] == SYSEX_START)
            return "is cut short (" + std::to_string(length) + " of 24 bytes, then a new message)";
        return "has a data byte of " + hex_byte(b[e]) + " at byte " + std::to_string(e);
    }
    return "lacks its F7 (byte " + std::to_string(start + DUMP_END) + " is " +
           (start + DUMP_END < n ? hex_byte(b[start + DUMP_END]) : std::string("past the end")) +
           ")";
}

const char* what(const std::uint8_t* b) {
    return b[MSG_TYPE] == PATCH_SEND ? "the patch send " : "the patch dump ";
}

// An error: nothing of the bank is kept.
BankRead failed(std::string error) {
    BankRead r;
    r.error = std::move(error);
    return r;
}

struct Send {
    std::size_t offset;
    PatchBody body;
};

} // namespace

int Bank::count() const {
    int n = 0;
    for (const auto& s : slot)
        n += s.has_value();
    return n;
}

BankRead read_bank(const std::uint8_t* b, std::size_t n) {
    BankRead r;
    std::array<long, BANK_SLOTS> dumped_at;
    dumped_at.fill(-1);
    std::vector<Send> sends;
    std::size_t k = 0;
    while (k < n) {
        if (b[k] != SYSEX_START) {
            return failed(at(k) + hex_byte(b[k]) + " is not part of a System Exclusive message");
        }
        const std::size_t e = message_end(b, n, k);
        const bool whole = e < n && b[e] == SYSEX_END;
        if (begins_as_patch(b + k, e - k) && e - k > MSG_TYPE) {
            if (!whole) {
                return failed(at(k) + what(b + k) + broken_patch(b, n, k, e));
            }
            JunoMessage m = read_juno_message(b + k, e - k + 1);
            if (m.kind == JunoMessage::bad) {
                return failed(at(k) + what(b + k) + m.problem);
            }
            if (m.kind == JunoMessage::send) {
                sends.push_back({k, m.body});
            } else if (dumped_at[m.slot] >= 0) {
                return failed(at(k) + "a second patch dump for " + slot_name(m.slot) +
                              " (the first is at byte " + std::to_string(dumped_at[m.slot]) + ")");
            } else {
                dumped_at[m.slot] = long(k);
                r.bank.slot[m.slot] = m.body;
            }
        } else if (!whole) {
            return failed(at(k) + "a System Exclusive message " +
                          (e == n
                               ? std::string("runs to the end of the file without its F7")
                               : "is cut by " + hex_byte(b[e]) + " at byte " + std::to_string(e)));
        } else {
            std::string maker =
                e - k > MSG_MAKER ? "maker " + hex_byte(b[k + MSG_MAKER]) + ", " : "";
            r.skipped.push_back("byte " + std::to_string(k) + " (" + maker +
                                std::to_string(e - k + 1) + " bytes)");
        }
        k = e + 1;
    }
    int next = 0; // sends take the free slots in file order
    for (const Send& s : sends) {
        while (next < BANK_SLOTS && r.bank.slot[next])
            ++next;
        if (next == BANK_SLOTS) {
            return failed(at(s.offset) + "a patch send with no free slot left for it");
        }
        r.bank.slot[next] = s.body;
    }
    return r;
}

std::vector<std::uint8_t> bank_bytes(const Bank& bank) {
    std::vector<std::uint8_t> out;
    for (int s = 0; s < BANK_SLOTS; ++s)
        if (bank.slot[s]) {
            PatchMessage m = dump_message(s, *bank.slot[s]);
            out.insert(out.end(), m.begin(), m.end());
        }
    return out;
}

std::string skipped_line(const std::string& path, const BankRead& read) {
    if (read.skipped.empty()) return "";
    std::string line = path + ": skipped " + std::to_string(read.skipped.size()) +
                       " other System Exclusive message" + (read.skipped.size() == 1 ? "" : "s") +
                       ": ";
    for (std::size_t k = 0; k < read.skipped.size(); ++k)
        line += (k ? ", " : "") + read.skipped[k];
    return line;
}

} // namespace tw
