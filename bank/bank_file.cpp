// Bank and patch files on disk. Every write goes through the editor's atomic
// save: a kill or a power cut leaves either the old file or the new one.
#include "bank/bank.h"
#include "bank/midi_file.h"

#include "pc/dos_files.h"
#include "pc/safe_write.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace tw {

namespace {

// Far more than 128 dumps and any SysEx between them; a larger file is no bank.
constexpr std::size_t BANK_FILE_LIMIT = 1 << 20;

std::string why() {
    // A pipe, a device or a socket: read as a file it could wait for ever for a writer.
    if (errno == ENXIO) return "not a regular file";
    // A file with other hard links is not replaced: the other names would keep the old bytes.
    if (errno == EMLINK) return "it has other hard links, which a new file would leave behind";
    // A read-only file or one that is not a regular file is refused without an errno.
    return errno ? std::strerror(errno) : "refused (read-only, or not a regular file)";
}

// `bytes` of the file `path` read as a bank, a Standard MIDI File's SysEx
// messages with the file's offsets.
bool load_bank_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes, BankRead& out,
                     std::string& error, BankReading how) {
    if (is_midi_file(bytes.data(), bytes.size())) {
        MidiFileSysex sysex = midi_file_sysex(bytes.data(), bytes.size());
        // A file cut short (a download) keeps the messages before the cut,
        // when what is whole is taken.
        if (!sysex.error.empty() && (!how.whole_dumps || sysex.messages.empty())) {
            error = path + ": " + sysex.error;
            return false;
        }
        how.file_offset = [&sysex](std::size_t k) { return midi_file_offset(sysex, k); };
        out = read_bank(sysex.messages.data(), sysex.messages.size(), how);
        if (!sysex.error.empty()) out.damaged.push_back(sysex.error);
    } else {
        out = read_bank(bytes.data(), bytes.size(), how);
    }
    if (!out.error.empty()) {
        error = path + ": " + out.error;
        return false;
    }
    if (how.whole_dumps && out.bank.count() == 0 && !out.damaged.empty()) {
        error = path + ": " + out.damaged.front();
        return false;
    }
    return true;
}

// The bytes of `path`; false with `error` (and out.unreadable when it could not be read).
bool file_bytes(const std::string& path, std::vector<std::uint8_t>& bytes, BankRead& out,
                std::string& error, bool missing_is_empty, bool& missing) {
    errno = 0;
    missing = false;
    std::FILE* f = fopen_rb(path.c_str());
    if (!f) {
        if (errno == ENOENT && missing_is_empty) {
            missing = true;
            return true;
        }
        error = "cannot read " + path + ": " + why();
        out.unreadable = true;
        return false;
    }
    std::uint8_t buf[4096];
    std::size_t got = 0;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0 && bytes.size() <= BANK_FILE_LIMIT)
        bytes.insert(bytes.end(), buf, buf + got);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        error = "cannot read " + path + ": " + why();
        out.unreadable = true;
        return false;
    }
    if (bytes.size() > BANK_FILE_LIMIT) {
        error = path + ": more than " + std::to_string(BANK_FILE_LIMIT) + " bytes: not a bank file";
        return false;
    }
    return true;
}

} // namespace

bool load_bank(const std::string& path, BankRead& out, std::string& error, bool missing_is_empty) {
    out = BankRead{};
    std::vector<std::uint8_t> bytes;
    bool missing = false;
    if (!file_bytes(path, bytes, out, error, missing_is_empty, missing)) return false;
    if (missing) return true;
    return load_bank_bytes(path, bytes, out, error, BankReading{});
}

bool load_bank(const std::string& path, BankRead& out, std::string& error, const BankReading& how) {
    out = BankRead{};
    std::vector<std::uint8_t> bytes;
    bool missing = false;
    return file_bytes(path, bytes, out, error, false, missing) &&
           load_bank_bytes(path, bytes, out, error, how);
}

bool save_bank(const std::string& path, const Bank& bank, std::string& error, int channel) {
    std::vector<std::uint8_t> bytes = bank_bytes(bank, channel);
    errno = 0;
    if (safe_write(path.c_str(), bytes.data(), bytes.size())) return true;
    error = "cannot write " + path + ": " + why();
    return false;
}

bool bank_writable(const std::string& path, std::string& error) {
    if (save_possible(path.c_str())) return true;
    error = "cannot write " + path + ": " + why();
    return false;
}

bool save_patch_file(const std::string& path, const PatchBody& body, std::string& error, int slot) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        error = path + " exists: not replaced";
        return false;
    }
    PatchMessage m = dump_message(slot, body);
    errno = 0;
    if (safe_write(path.c_str(), m.data(), m.size())) return true;
    error = "cannot write " + path + ": " + why();
    return false;
}

} // namespace tw
