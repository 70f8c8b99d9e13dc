// The file of a command read as a bank: what is wrong with it, or what its
// reading passed over, told on standard error in the command's name.
#pragma once

#include "bank/bank.h"
#include "commands/command_args.h"

#include <array>
#include <string>

namespace tw {

// False when `path` is not a bank (told; the command ends with status 2).
// For a form that takes the library, `path` may also be lib:NAME (a bank of
// the library) or lib:ID (a patch of the library, in slot A11), read from
// `args.library`. `name`, when given, gets the name a listing shows: the
// library patch's or bank's, else the file's without folder and extension;
// `slot_names`, when given, the names of a library bank's patches, slot by
// slot (empty for a file, whose patches have none of their own).
bool load_command_bank(const CommandForm& form, const CommandArgs& args, const std::string& path,
                       BankRead& out, std::string* name = nullptr,
                       std::array<std::string, BANK_SLOTS>* slot_names = nullptr);

// The one patch a command works on: `patch` (a slot, or -1 when not named)
// must hold one, else the file must hold exactly one. -1 when neither,
// after a line on standard error saying what to name.
int chosen_slot(const CommandForm& form, const std::string& path, const Bank& bank, int patch);

// The one patch of a command's first file (load_command_bank, then
// chosen_slot with --patch): its slot in `out.bank`, or -1 after a line on
// standard error (the command ends with status 2).
int load_command_patch(const CommandForm& form, const CommandArgs& args, BankRead& out);

} // namespace tw
