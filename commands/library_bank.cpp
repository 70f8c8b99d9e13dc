// tonewright bank ...: the library's banks, arranged slot by slot and exported.
#include "bank/bank.h"
#include "commands/commands.h"
#include "commands/library_args.h"
#include "commands/patch_ref.h"
#include "patchlib/patch_text.h"

#include <cstdio>
#include <sys/stat.h>

namespace tw {

namespace {

const char* const BANK_STATUS =
    "0 done, 1 the library or the file could not be written, 2 bad arguments,\n"
    "a bank, slot or patch that is not there, or a library that cannot be\n"
    "opened or is read-only.";

} // namespace

// Four words are the longest form, the action and three more (put NAME SLOT PATCH). The exact
// number for each action is checked by bank_command against the table of actions.
const CommandForm BANK = {
    .name = "bank",
    .operands = "list|show|new|put|move|swap|clear|copy|rename|delete|export",
    .summary = "the library's banks, slot by slot",
    .usage = "Usage: tonewright bank list\n"
             "       tonewright bank show NAME\n"
             "       tonewright bank new NAME\n"
             "       tonewright bank put NAME SLOT PATCH [--replace]\n"
             "       tonewright bank move NAME FROM TO\n"
             "       tonewright bank swap NAME SLOT SLOT\n"
             "       tonewright bank clear NAME SLOT\n"
             "       tonewright bank copy NAME NEW\n"
             "       tonewright bank rename NAME NEW\n"
             "       tonewright bank delete NAME\n"
             "       tonewright bank export NAME FILE.syx\n"
             "       (each with [--library FILE])\n"
             "\n"
             "The library's banks: the Juno-106's 128 slots (A11 .. B88), each empty or\n"
             "holding a patch of the library. list: every bank and how many slots it fills;\n"
             "show: the 128 slots in order, each with the patch's id and name; new: an empty\n"
             "bank; put: PATCH (a library id, a .jno file or FILE:A11) into an empty SLOT\n"
             "(--replace: into a filled one too); move: a patch to an empty slot; swap: two\n"
             "slots' patches; clear: a slot emptied; copy: a new bank NEW with the same\n"
             "slots; rename: the bank called NEW; delete: the bank (never its patches, which\n"
             "stay in the library); export: the bank as a bank file, as capture writes it\n"
             "(never replacing a file; restore sends it to the synthesizer). Each change says\n"
             "in one line what it did. Importing a bank file makes a bank named after the\n"
             "file; importing it again brings the bank to the file's slots, unless it was\n"
             "arranged here (put, move, swap, clear): then it is the owner's and kept.\n"
             "\n",
    .status = BANK_STATUS,
    .most = 4,
    .options = "--replace --library",
    .run = bank_command,
};

namespace {

// What bank_command must know of an action before it opens the library: how many words it takes
// and how the library is to be opened.
struct Action {
    const char* name;
    std::size_t words; // after the action's name
    // True opens the library for writing. export has false because it writes a file and only reads
    // the library.
    bool changes;
};
// The word counts guard every later use of a.files[1] to a.files[3]. A new action needs a row
// here, its name in the usage text and in the "no action" line, and a branch of its own in
// bank_command.
constexpr Action actions[] = {{"list", 0, false},  {"show", 1, false},  {"new", 1, true},
                              {"put", 3, true},    {"move", 3, true},   {"swap", 3, true},
                              {"clear", 2, true},  {"copy", 2, true},   {"rename", 2, true},
                              {"delete", 1, true}, {"export", 2, false}};

// "17 Strings" for the line that says what a change did.
std::string patch_words(PatchLibrary& lib, PatchId id) {
    LibraryPatch p;
    std::string ignored;
    return std::to_string(id) + (lib.get(id, p, ignored) ? " " + p.name : std::string());
}

// How many slots the bank fills, for the lines of copy and delete.
std::string filled(PatchLibrary& lib, const std::string& name) {
    LibraryBank info;
    BankSlots slots;
    std::string ignored;
    if (!lib.bank(name, info, slots, ignored)) return "";
    return " (" + std::to_string(info.count) + " slot" + (info.count == 1 ? "" : "s");
}

bool slot_arg(const std::string& text, int& slot) {
    if (slot_of(text, slot)) return true;
    return false;
}

int bank_list(PatchLibrary& lib) {
    std::vector<LibraryBank> banks;
    std::string error;
    if (!lib.banks(banks, error)) {
        library_tell(BANK, error);
        return 1;
    }
    for (const LibraryBank& b : banks)
        std::printf("%s  %d slot%s%s\n", shown(b.name).c_str(), b.count, b.count == 1 ? "" : "s",
                    b.source_file.empty() ? "" : ("  from " + shown(b.source_file)).c_str());
    return 0;
}

// The bank's patches; the exit status when they cannot be had, else -1.
int patches_of(PatchLibrary& lib, const std::string& name, BankPatches& patches) {
    LibraryBank info;
    std::string error;
    if (lib.bank_patches(name, info, patches, error)) return -1;
    library_tell(BANK, error);
    // The library's message is all there is to tell the cases apart: one that starts with "no
    // bank" is a wrong argument and gives 2, another gives 1.
    return error.rfind("no bank", 0) == 0 ? 2 : 1;
}

int bank_show(PatchLibrary& lib, const std::string& name) {
    BankPatches patches;
    if (int status = patches_of(lib, name, patches); status >= 0) return status;
    // Empty slots get a line with "-" too, so the output has one line for each slot and a slot's
    // place in it never shifts.
    for (int s = 0; s < BANK_SLOTS; ++s) {
        const std::optional<LibraryPatch>& p = patches[std::size_t(s)];
        if (p)
            std::printf("%s  %lld  %s\n", slot_name(s).c_str(), static_cast<long long>(p->id),
                        shown(p->name).c_str());
        else
            std::printf("%s  -\n", slot_name(s).c_str());
    }
    return 0;
}

int bank_export(PatchLibrary& lib, const std::string& name, const std::string& path) {
    BankPatches patches;
    if (int status = patches_of(lib, name, patches); status >= 0) return status;
    struct stat st {};
    // lstat sees a symbolic link itself, so even a link that points nowhere counts as existing and
    // is not written through. The bank is read before this, so a wrong bank name is told first.
    if (::lstat(path.c_str(), &st) == 0) {
        library_tell(BANK, path + " exists: not replaced");
        return 2;
    }
    // Only filled slots are copied; the others stay as a new Bank has them, and bank.count() gives
    // the number for the line below.
    Bank bank;
    for (int s = 0; s < BANK_SLOTS; ++s)
        if (patches[std::size_t(s)]) bank.slot[std::size_t(s)] = patches[std::size_t(s)]->body;
    std::string error;
    if (!save_bank(path, bank, error)) {
        library_tell(BANK, error);
        return 1;
    }
    std::printf("%s: %d patch%s of bank %s\n", shown(path).c_str(), bank.count(),
                bank.count() == 1 ? "" : "es", shown(name).c_str());
    return 0;
}

} // namespace

// Needs at least the action in a.files. The words are checked first, then the library is opened;
// list, show and export return from their own functions. Each changing action sets `ok`, `error`
// and `done`, and the end of the function turns these into one line and the exit status.
int bank_command(const CommandArgs& a) {
    const Action* act = nullptr;
    for (const Action& x : actions)
        if (a.files[0] == x.name) act = &x;
    if (!act)
        return library_usage_error(
            BANK, "no action '" + a.files[0] +
                      "' (list, show, new, put, move, swap, clear, copy, rename, delete, export)");
    // The option belongs to the whole bank command, so its use with another action has to be
    // refused here.
    if (a.has("--replace") && a.files[0] != "put")
        return library_usage_error(BANK, "--replace is for bank put");
    // "bank swap X A11" has two words after the action where three are needed: missing argument.
    // "bank new X Y" has one too many, and a.files[1 + 1], the "Y", is the one named.
    if (a.files.size() - 1 != act->words)
        return library_usage_error(
            BANK, std::string("bank ") + act->name +
                      (a.files.size() - 1 < act->words
                           ? ": missing argument"
                           : ": unexpected argument '" + a.files[act->words + 1] + "'"));
    const std::string what = act->name;
    int slots[2] = {0, 0};
    // Slots begin at a.files[2], after the action and the bank's name; 0 stands for an action
    // without slots. move and swap read a.files[2] and a.files[3] as slots, put and clear only
    // a.files[2]; the fourth word of put is the patch.
    const std::size_t first_slot =
        what == "move" || what == "swap" || what == "clear" || what == "put" ? 2 : 0;
    const std::size_t slot_count = what == "move" || what == "swap" ? 2 : first_slot ? 1 : 0;
    for (std::size_t k = 0; k < slot_count; ++k)
        if (!slot_arg(a.files[first_slot + k], slots[k]))
            return library_usage_error(BANK,
                                       "bad slot '" + a.files[first_slot + k] + "': A11 to B88");

    auto lib = open_command_library(
        BANK, a, act->changes ? PatchLibrary::Access::read_write : PatchLibrary::Access::read_only);
    if (!lib) return 2;
    if (what == "list") return bank_list(*lib);
    // list has returned by now and every other action takes at least one word, so a.files[1]
    // exists.
    const std::string& name = a.files[1];
    if (what == "show") return bank_show(*lib, name);
    if (what == "export") return bank_export(*lib, name, a.files[2]);

    std::string error, done;
    bool ok = false;
    const std::string bank_slot = name + " " + (slot_count ? slot_name(slots[0]) : std::string());
    if (what == "new") {
        ok = lib->bank_new(name, error);
        done = "bank " + name + " made (128 empty slots)";
    } else if (what == "put") {
        PatchRef patch;
        // The id is read below without a test, so with `true` a successful resolve_patch has to
        // supply one. find passes false and tests the id itself.
        if (!resolve_patch(lib.get(), a.files[3], true, patch, error)) {
            library_tell(BANK, error);
            return 2;
        }
        // Receives what the slot held, which picks the wording: nothing, the same patch ("there
        // already"), or another one, named as replaced. The text is built even when bank_put
        // fails, but it is printed only when `ok` is true.
        std::optional<PatchId> was;
        ok = lib->bank_put(name, slots[0], *patch.id, a.has("--replace"), was, error);
        done = bank_slot + ": " + patch_words(*lib, *patch.id) +
               (!was                ? " (the slot was empty)"
                : *was == *patch.id ? " (there already)"
                                    : " (in place of " + patch_words(*lib, *was) + ")");
    } else if (what == "move") {
        ok = lib->bank_move(name, slots[0], slots[1], error);
        done = name + ": " + slot_name(slots[0]) + " moved to " + slot_name(slots[1]);
    } else if (what == "swap") {
        ok = lib->bank_swap(name, slots[0], slots[1], error);
        done = name + ": " + slot_name(slots[0]) + " and " + slot_name(slots[1]) + " swapped";
    } else if (what == "clear") {
        std::optional<PatchId> was;
        // Clearing an empty slot still counts as done when the library accepts it: `was` stays
        // empty, the line says so and the exit status is 0.
        ok = lib->bank_clear(name, slots[0], was, error);
        done = bank_slot +
               (was ? " cleared (it held " + patch_words(*lib, *was) + ")" : " was empty already");
    } else if (what == "copy") {
        const std::string count = filled(*lib, name);
        ok = lib->bank_copy(name, a.files[2], error);
        done = "bank " + name + " copied to " + a.files[2] + count + (count.empty() ? "" : ")");
    } else if (what == "rename") {
        ok = lib->bank_rename(name, a.files[2], error);
        done = "bank " + name + " renamed " + a.files[2];
    } else {
        // The slots must be counted before the deletion, as afterwards there is no bank to ask.
        // This last branch takes every changing action not named above, which today is delete
        // alone; a new action without its own branch would end up deleting the bank.
        const std::string count = filled(*lib, name);
        ok = lib->bank_delete(name, error);
        done = "bank " + name + " deleted" +
               (count.empty() ? "" : count + "; its patches stay in the library)");
    }
    // The exit status hangs on how the message begins: the five openings tested below give 2,
    // anything else 1. Rewording an error of the library can therefore change the status of this
    // command.
    if (!ok) {
        library_tell(BANK, error);
        // What the owner named is not there or not so: an argument's fault.
        const bool argument = error.find("no bank") == 0 || error.find("no patch") == 0 ||
                              error.find("bank \"") == 0 || error.find("a bank \"") == 0 ||
                              error.find("\"") == 0;
        return argument ? 2 : 1;
    }
    std::printf("%s\n", shown(done).c_str()); // names as one line
    return 0;
}

} // namespace tw
