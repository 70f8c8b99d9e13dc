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
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tw {

struct Bank {
    std::array<std::optional<PatchBody>, BANK_SLOTS> slot{};
    int count() const;
    bool operator==(const Bank&) const = default;
};

// A patch dump or send as the file holds it.
struct BankDump {
    std::size_t offset = 0; // of its 0xF0 in the file
    int slot = 0;           // the slot it names, or the free slot a send took
    PatchBody body{};
};

// What reading a bank's bytes found.
struct BankRead {
    Bank bank;
    std::string error; // "" when the bytes are a bank; else "byte N: what is wrong"
    // Every dump and send taken, in file order (sends after the dumps), with
    // their offsets: a slot dumped twice is here twice, the bank holding the last.
    std::vector<BankDump> dumps;
    // Read taking what is whole: each part passed over as damaged, "byte N: the
    // patch dump is cut short (...)". Empty otherwise.
    std::vector<std::string> damaged;
    // load_bank: the file could not be opened or read (not: its bytes are no bank).
    bool unreadable = false;
    // The MIDI channel (1..16) that every dump and send of the file carries:
    // the synthesizer's when it sent them. 0 when they differ or there are none.
    int channel = 0;
    // Other System Exclusive messages passed over: "byte N (maker 0x43, 12 bytes)".
    std::vector<std::string> skipped;
    // The rest passed over, only counted.
    int parameter_changes = 0; // the Juno-106's own (type 0x32): a slider or switch moved
    int program_changes = 0;   // one before every dump when a patch button is pressed
    int channel_messages = 0;  // other channel messages: notes, controllers, pitch bend ...
    int system_common = 0;     // 0xF1 .. 0xF6 with their data bytes
    int realtime = 0;          // 0xF8 .. 0xFF: clock, active sensing ..., inside messages too
    int line_ends = 0;         // CR and LF bytes between messages, from a text transfer
};

// Lenient where that loses nothing, so that a MIDI recording of the patch
// buttons pressed (amidi -r) reads as a bank: other System Exclusive
// messages, whole channel messages (running status too), system common and
// real-time messages, and CR/LF between messages are passed over; a
// manual-mode patch send (type 0x31), which carries no slot, takes the first
// slot that no dump of the file names. A dump that is cut short, lacks its
// F7 or has a data byte of 0x80 or more, a second dump for one slot, a
// message cut short, or a data byte where no message runs is an error.
BankRead read_bank(const std::uint8_t* bytes, std::size_t n);

struct BankReading {
    // Take every whole dump and pass over what is damaged, naming each part
    // in `damaged` (a download cut short, a recording with a bad byte); a
    // second dump for a slot is taken too, the slot holding the last, as
    // capture keeps it. For reading a file into the library, which keeps each
    // dump with its offset: what writes or sends the bank as the file's whole
    // reads it strictly instead, so that nothing of a file is dropped unseen.
    bool whole_dumps = false;
    // The file's offset of byte k of `bytes` (a Standard MIDI File's SysEx
    // messages joined); none: k itself.
    std::function<std::size_t(std::size_t)> file_offset;
};
BankRead read_bank(const std::uint8_t* bytes, std::size_t n, const BankReading& how);

// The bank as its file holds it: a dump for each slot present, in slot order,
// each with the channel byte of MIDI channel `channel` (1..16).
std::vector<std::uint8_t> bank_bytes(const Bank& bank, int channel = 1);

// The file `path` read as a bank; a Standard MIDI File's System Exclusive
// messages are read as a bank's bytes. False with one line in `error` naming the
// file ("b.syx: byte 48: the patch dump is cut short ..." or why it cannot be
// read); a missing file is an error unless `missing_is_empty`.
bool load_bank(const std::string& path, BankRead& out, std::string& error,
               bool missing_is_empty = false);
// The same read as `how` says (its file_offset is the file's own). With
// whole_dumps, a file whose damage left no whole dump is an error naming
// the first damage; else `out.damaged` lists what was passed over.
bool load_bank(const std::string& path, BankRead& out, std::string& error, const BankReading& how);
// Writes `bank` to `path` atomically, its dumps on `channel`. False with one line in `error`.
bool save_bank(const std::string& path, const Bank& bank, std::string& error, int channel = 1);
// A bank could be written to `path` now (its folder takes a new file, the
// file there may be replaced). False with one line in `error`.
bool bank_writable(const std::string& path, std::string& error);
// Writes one patch as the editor saves it (24 bytes), atomically; refuses
// to replace an existing file. `slot` goes in the patch-number byte, where
// the editor's save puts 0 and a patch loaded from it ignores what stands.
bool save_patch_file(const std::string& path, const PatchBody& body, std::string& error,
                     int slot = 0);

// One line for standard error counting what `read` passed over and naming
// the other System Exclusive messages, "" when nothing was.
std::string skipped_line(const std::string& path, const BankRead& read);

} // namespace tw
