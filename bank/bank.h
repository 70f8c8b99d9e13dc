// A bank file (.syx): Juno-106 patch dumps of 24 bytes back to back, the
// patch byte of each its slot (0 = A11 .. 127 = B88), in slot order, channel
// byte 0. It may hold fewer than 128 slots; a patch file (.jno) is a bank of
// one dump for slot A11.
#pragma once

#include "bank/patch.h"
#include "bank/slot.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tw {

struct Bank {
    std::array<std::optional<PatchBody>, BANK_SLOTS> slot{};
    int count() const;
    bool operator==(const Bank&) const = default;
};

// What reading a bank's bytes found.
struct BankRead {
    Bank bank;
    std::string error; // "" when the bytes are a bank; else "byte N: what is wrong"
    // Other System Exclusive messages passed over: "byte N (maker 0x43, 12 bytes)".
    std::vector<std::string> skipped;
};

// Lenient where that loses nothing: other System Exclusive messages are
// passed over, and a manual-mode patch send (type 0x31), which carries no
// slot, takes the first slot that no dump of the file names. A dump that is
// cut short, lacks its F7 or has a data byte of 0x80 or more, a second dump
// for one slot, or a byte outside any message is an error.
BankRead read_bank(const std::uint8_t* bytes, std::size_t n);

// The bank as its file holds it: a dump for each slot present, in slot order.
std::vector<std::uint8_t> bank_bytes(const Bank& bank);

// The file `path` read as a bank; a Standard MIDI File's System Exclusive
// messages are read as a bank's bytes. False with one line in `error` naming the
// file ("b.syx: byte 48: the patch dump is cut short ..." or why it cannot be
// read); a missing file is an error unless `missing_is_empty`.
bool load_bank(const std::string& path, BankRead& out, std::string& error,
               bool missing_is_empty = false);
// Writes `bank` to `path` atomically. False with one line in `error`.
bool save_bank(const std::string& path, const Bank& bank, std::string& error);
// Writes one patch as the editor saves it (24 bytes), atomically; refuses
// to replace an existing file.
bool save_patch_file(const std::string& path, const PatchBody& body, std::string& error);

// One line for standard error naming the messages `read` passed over, "" when none.
std::string skipped_line(const std::string& path, const BankRead& read);

} // namespace tw
