// tonewright split BANK.syx DIR and join DIR BANK.syx: a bank as patch files
// named by slot (A11.jno .. B88.jno, each as the editor saves it, so F9 loads
// it) and back. Neither replaces a file that is there.
#include "bank/patch_file_name.h"
#include "commands/command_files.h"
#include "commands/commands.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace tw {

namespace {

// lstat does not follow links, so a link whose target is gone still counts as a file in the way.
// Any failure of lstat counts as not there.
bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// The slot a file name stands for: "A11.jno" .. "b88.JNO".
bool slot_file(const std::string& name, int& slot) {
    // Seven characters are three for the slot and four for the extension, so "A11x.jno" is not
    // taken for A11.
    return name.size() == 7 && is_patch_file_name(name) && slot_of(name.substr(0, 3), slot);
}

} // namespace

const CommandForm SPLIT = {
    .name = "split",
    .operands = "BANK.syx DIR",
    .summary = "the bank as DIR/A11.jno .. DIR/B88.jno",
    .usage = "Usage: tonewright split BANK.syx DIR\n"
             "\n"
             "Writes each slot of BANK.syx as DIR/A11.jno .. DIR/B88.jno, 24-byte patch\n"
             "files as the editor saves them (F9 loads them), with the slot's number in the\n"
             "patch-number byte (byte 4). DIR is made when it is not there. An existing file\n"
             "is never replaced: it is named, and nothing is written.\n"
             "\n",
    .status = "0 done, 1 a write failed, 2 bad arguments, an unreadable bank or\n"
              "a file in the way.",
    .run = split_command,
};

const CommandForm JOIN = {
    .name = "join",
    .operands = "DIR BANK.syx",
    .summary = "patch files named by slot into a bank",
    .usage = "Usage: tonewright join DIR BANK.syx\n"
             "\n"
             "Makes BANK.syx from the patch files in DIR that are named by a slot, A11.jno to\n"
             "B88.jno in any case; other files are named and skipped, and a DIR with none\n"
             "named so is refused. An existing BANK.syx is never replaced.\n"
             "\n",
    .status = "0 done, 1 the write failed or no file in DIR is named by a slot, 2 bad\n"
              "arguments, an unreadable patch file, two files for one slot, or BANK.syx in\n"
              "the way.",
    .run = join_command,
};

// Works in two passes over the slots: the first only looks for files in the way, the second
// writes. A conflict at B88 is thus found before A11 is written.
int split_command(const CommandArgs& a) {
    const std::string &path = a.files[0], &dir = a.files[1];
    BankRead read;
    std::string error;
    if (!load_command_bank(SPLIT, a, path, read)) return 2;
    // Only slots that hold a patch are checked; a B12.jno in the folder is no obstacle when the
    // bank's B12 is empty.
    for (int s = 0; s < BANK_SLOTS; ++s)
        if (read.bank.slot[s] && exists(dir + "/" + slot_name(s) + ".jno")) {
            command_tell(SPLIT,
                         dir + "/" + slot_name(s) + ".jno exists: not replaced; nothing written");
            return 2;
        }
    // Made only after the check, so a refused split leaves no new folder. An existing folder is
    // fine, and a missing parent folder is an error, as mkdir makes one level.
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        command_tell(SPLIT, "cannot make " + dir + ": " + std::strerror(errno));
        return 1;
    }
    int written = 0;
    for (int s = 0; s < BANK_SLOTS; ++s) {
        if (!read.bank.slot[s]) continue;
        // Its slot in the patch-number byte, as the synthesizer's dump of it says, also
        // where the bank had it from a manual-mode send that names none.
        if (!save_patch_file(dir + "/" + slot_name(s) + ".jno", *read.bank.slot[s], error, s)) {
            // The files already written stay, and a second split into the same folder will stop at
            // them until they are moved away.
            command_tell(SPLIT, error + " (" + std::to_string(written) + " files written before)");
            return 1;
        }
        ++written;
    }
    std::printf("%s: %d patch file%s in %s\n", path.c_str(), written, written == 1 ? "" : "s",
                dir.c_str());
    return 0;
}

// Collects the whole bank in memory and saves it as the last step, so a bad file or a doubled slot
// returns with nothing written.
int join_command(const CommandArgs& a) {
    const std::string &dir = a.files[0], &path = a.files[1];
    // Looked at first, so that no patch file is read for a bank that could not be saved under this
    // name.
    if (exists(path)) {
        command_tell(JOIN, path + " exists: not replaced");
        return 2;
    }
    DIR* d = opendir(dir.c_str());
    if (!d) {
        command_tell(JOIN, "cannot read " + dir + ": " + std::strerror(errno));
        return 2;
    }
    std::vector<std::string> names;
    // The names are copied because an entry from readdir may be overwritten by the next call.
    while (const dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    closedir(d);
    // readdir gives no fixed order. Sorting makes the messages, and which of two files for a slot
    // is met first, the same on each run.
    std::sort(names.begin(), names.end());
    Bank bank;
    // The file each slot was filled from; an empty string marks a slot still free.
    std::array<std::string, BANK_SLOTS> from{};
    std::string error;
    for (const std::string& name : names) {
        const std::string file = dir + "/" + name;
        int slot = 0;
        if (!slot_file(name, slot)) {
            command_tell(JOIN, file + ": not named by a slot (A11.jno .. B88.jno): skipped");
            continue;
        }
        // Two names can mean one slot where the file system tells case apart: "A11.jno" and
        // "a11.jno" are both A11. Neither is preferred, and the join is refused.
        if (!from[slot].empty()) {
            command_tell(JOIN, file + " and " + from[slot] + " are both " + slot_name(slot) +
                                   "; nothing written");
            return 2;
        }
        BankRead read;
        if (!load_bank(file, read, error)) {
            command_tell(JOIN, error + "; nothing written");
            return 2;
        }
        // A .jno name does not prove the contents, so the count is checked. The copy below relies
        // on exactly one patch being there.
        if (read.bank.count() != 1) {
            command_tell(JOIN, file + ": holds " + std::to_string(read.bank.count()) +
                                   " patches, not one; nothing written");
            return 2;
        }
        // The file's name decides the slot, not the place the patch was loaded into: a patch that
        // loads as A11 from B88.jno goes to B88. Since one slot is filled, the loop copies once.
        for (const auto& p : read.bank.slot)
            if (p) bank.slot[slot] = p;
        from[slot] = file;
    }
    // Reached with an empty folder or one where each file was skipped. The exit code is 1 here,
    // while unreadable or doubled files give 2.
    if (bank.count() == 0) {
        command_tell(
            JOIN,
            dir +
                ": no file is named by a slot (A11.jno .. B88.jno, in any case); nothing written");
        return 1;
    }
    if (!save_bank(path, bank, error)) {
        command_tell(JOIN, error);
        return 1;
    }
    std::printf("%s: %d slot%s from %s\n", path.c_str(), bank.count(), bank.count() == 1 ? "" : "s",
                dir.c_str());
    return 0;
}

} // namespace tw
