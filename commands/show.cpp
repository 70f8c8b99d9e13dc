// tonewright show FILE: the printed parameter listing of a patch on standard
// output, or one line a slot for a bank.
#include "bank/patch_file_name.h"
#include "commands/command_files.h"
#include "commands/commands.h"
#include "commands/patch_listing.h"
#include "commands/patch_ref.h"
#include "core/parameters.h"
#include "host/console/console_host.h"

#include <cstdio>
#include <unistd.h>

namespace tw {

namespace {

constexpr int SLIDER_ROWS =
    PARAMETER_SLIDERS; // the listing's first rows; the switch settings follow

// The columns of slot_line: each slider by the short form of its name, then the switches.
std::string slot_header() {
    std::string s = "Slot";
    for (int k = 0; k < SLIDER_ROWS; ++k) {
        char column[8];
        std::snprintf(column, sizeof column, " %3s", PARAMETERS[k].short_name);
        s += column;
    }
    return s + "  Switches";
}

// "A11   30   0 ...  Chorus 2, Sawtooth ON, ..., PWM LFO", from the listing's rows.
std::string slot_line(int slot, const PatchBody& body) {
    const std::array<ListingRow, LISTING_ROWS> rows = patch_rows(body);
    std::string s = slot_name(slot) + " ";
    for (int k = 0; k < SLIDER_ROWS; ++k) {
        char v[8];
        std::snprintf(v, sizeof v, " %3s", rows[k].value.c_str());
        s += v;
    }
    s += " ";
    for (int k = SLIDER_ROWS; k < LISTING_ROWS; ++k)
        s += std::string(k == SLIDER_ROWS ? " " : ", ") + rows[k].label + " " + rows[k].value;
    return s;
}

} // namespace

const CommandForm SHOW = {
    .name = "show",
    .operands = "FILE",
    .summary = "the parameter listing of F7, or one line a slot",
    .usage = "Usage: tonewright show FILE [--patch A11] [--library FILE]\n"
             "\n"
             "Prints a patch as F7 prints it: the same 27 lines, with the file's name as\n"
             "the instrument name (a page eject at its end is followed by a line end).\n"
             "FILE is a patch file (.jno) or a bank (.syx); for a bank, --patch names the\n"
             "slot. A bank without --patch, also one of a single slot, gives a header line\n"
             "and one line a slot: the slot, the sixteen slider values in the listing's\n"
             "order and the switch settings in the listing's words. FILE may also be lib:ID\n"
             "(a patch of the patch library, with its name) or lib:NAME (a bank of the\n"
             "library).\n"
             "\n"
             "  --patch A11        the slot of a bank to list (A11 to B88)\n",
    .status = "0 done, 2 bad arguments or file.",
    .options = "--patch --library",
    .run = show_command,
};

int show_command(const CommandArgs& a) {
    const std::string& path = a.files[0];
    BankRead read;
    std::string name; // the instrument name, as an editor name of at most eight characters
    std::array<std::string, BANK_SLOTS> slot_names; // a library bank's patches'
    if (!load_command_bank(SHOW, a, path, read, &name, &slot_names)) return 2;
    PatchId id = 0;
    // A patch file as the editor saves it is listed as F7 prints it even when
    // its patch-number byte names another slot than A11.
    const bool one_patch =
        is_patch_file_name(path) || (path.rfind("lib:", 0) == 0 && is_library_id(path, id));
    const Bank& bank = read.bank;
    if (a.patch >= 0 || (bank.count() == 1 && one_patch)) {
        const int only = chosen_slot(SHOW, path, bank, a.patch);
        if (only < 0) return 2;
        ConsoleHost host; // the emulated PC's, for the printed listing
        // A library patch's name whole (in a library bank, the slot's patch's);
        // a file's as the editor names it, in eight characters.
        const std::string& listed = !slot_names[std::size_t(only)].empty()
                                        ? slot_names[std::size_t(only)]
                                    : id > 0 ? name
                                             : name.substr(0, 8);
        std::string text = patch_listing(host, *bank.slot[only], listed);
        // The page eject of a PWM LFO patch ends no line: a terminal gets a line
        // end instead, anything else the eject and then a line end, as text ends.
        if (!text.empty() && text.back() == '\f') {
            if (isatty(STDOUT_FILENO))
                text.back() = '\n';
            else
                text += '\n';
        }
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    if (bank.count() == 0) {
        command_tell(SHOW, path + " holds no patches");
        return 0;
    }
    std::printf("%s\n", slot_header().c_str());
    for (int s = 0; s < BANK_SLOTS; ++s)
        if (bank.slot[s]) std::printf("%s\n", slot_line(s, *bank.slot[s]).c_str());
    return 0;
}

} // namespace tw
