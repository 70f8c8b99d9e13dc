/*
 * Turns the word a command was given for its bank into a BankRead, from a file or from the patch
 * library, then narrows that bank to one slot where the command works on a single patch. Failures
 * are told on standard error here and come back as false or -1, so a caller only has to end with
 * its status. The library path is read from `args.library`, so begin_command must have filled it
 * in first.
 */
#include "commands/command_files.h"

#include "commands/library_args.h"
#include "commands/patch_ref.h"

#include <cstring>
#include <filesystem>

namespace tw {

namespace {

constexpr const char* LIBRARY_PREFIX = "lib:";

// lib:ID or lib:NAME from the library, as a bank.
bool load_library_bank(const CommandForm& form, const CommandArgs& args, const std::string& path,
                       BankRead& out, std::string* name,
                       std::array<std::string, BANK_SLOTS>* slot_names) {
    std::string error;
    auto lib = PatchLibrary::open(args.library, PatchLibrary::Access::read_only, error);
    if (!lib) {
        command_tell(form, error);
        return false;
    }
    if (!lib->notice().empty()) command_tell(form, lib->notice());
    // Starts from an empty bank, as below only the slots that hold something are written.
    out = BankRead{};
    const std::string what = path.substr(std::strlen(LIBRARY_PREFIX));
    PatchId id = 0;
    LibraryPatch p;
    // The id test gets the whole word with its prefix, while the bank lookup further down gets
    // only what follows `lib:`.
    if (is_library_id(path, id)) {
        if (!lib->get(id, p, error)) {
            command_tell(form, error);
            return false;
        }
        out.bank.slot[0] = p.body;
        if (name) *name = p.name;
        return true;
    }
    LibraryBank info;
    BankPatches patches;
    if (!lib->bank_patches(what, info, patches, error)) {
        // The hint hangs on the first words of the error text: if bank_patches words its "no bank"
        // error differently, the hint is silently lost.
        command_tell(
            form,
            error + (error.rfind("no bank", 0) == 0 ? " (tonewright bank list names them)" : ""));
        return false;
    }
    for (std::size_t s = 0; s < BANK_SLOTS; ++s) {
        // An empty slot leaves its entry in `slot_names` as the caller passed it.
        if (!patches[s]) continue;
        out.bank.slot[s] = patches[s]->body;
        if (slot_names) (*slot_names)[s] = patches[s]->name;
    }
    if (name) *name = info.name;
    return true;
}

} // namespace

bool load_command_bank(const CommandForm& form, const CommandArgs& args, const std::string& path,
                       BankRead& out, std::string* name,
                       std::array<std::string, BANK_SLOTS>* slot_names) {
    std::error_code ec;
    // A file that really bears such a name wins over the library. With `ec` a failed check does
    // not throw but counts as no file, so the word then goes to the library.
    if (takes_option(form, "--library") && path.rfind(LIBRARY_PREFIX, 0) == 0 &&
        !std::filesystem::exists(path, ec))
        return load_library_bank(form, args, path, out, name, slot_names);
    if (name) *name = std::filesystem::path(path).stem().string();
    std::string error;
    if (!load_bank(path, out, error)) {
        command_tell(form, error);
        return false;
    }
    if (std::string s = skipped_line(path, out); !s.empty()) command_tell(form, s);
    return true;
}

int chosen_slot(const CommandForm& form, const std::string& path, const Bank& bank, int patch) {
    // Without --patch an empty bank ends here too, told as holding 0 patches.
    if (patch < 0 && bank.count() != 1) {
        command_tell(form, path + " holds " + std::to_string(bank.count()) +
                               " patches: name one with --patch A11");
        return -1;
    }
    // Setting `patch` also ends the loop, since its condition needs a negative one. With --patch
    // given the loop never runs.
    for (int s = 0; patch < 0 && s < BANK_SLOTS; ++s)
        if (bank.slot[s]) patch = s;
    if (!bank.slot[patch]) {
        command_tell(form, path + " holds no patch in " + slot_name(patch));
        return -1;
    }
    return patch;
}

// Needs at least one operand in `args.files`, as the first is read unchecked.
int load_command_patch(const CommandForm& form, const CommandArgs& args, BankRead& out) {
    if (!load_command_bank(form, args, args.files[0], out)) return -1;
    return chosen_slot(form, args.files[0], out.bank, args.patch);
}

} // namespace tw
