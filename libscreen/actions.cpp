// The library screen's keys that change the chosen patch: its name (F10),
// tags (F2) and note (F3) edited on the message line, the patch put into a
// slot of a library bank (F4), and deleted (Del) after a question. Each says
// on the message line what it did, or why the library refused.
#include "core/helpers.h"
#include "core/state.h"
#include "display/display.h"
#include "libscreen/browse.h"
#include "libscreen/layout.h"
#include "libscreen/name_entry.h"
#include "pc/pc.h"

#include <cctype>
#include <cstring>

namespace tw {

using namespace libview;

namespace {

constexpr int TAGS_MAX = 200;  // characters of the tags typed at once
constexpr int NOTE_MAX = 1000; // characters of a note typed here
constexpr int SLOTS = 128;

std::string patch_words(const LibraryEntry& p) {
    return "Patch " + std::to_string(p.id);
}

// A name in a question, cut so that the question and its "(Y/N)" fit the line.
std::string quoted(const std::string& name) {
    constexpr std::size_t most = 24;
    return "\"" + (name.size() > most ? name.substr(0, most - 1) + "~" : name) + "\"";
}

// "A11" .. "B88" for slot 0 .. 127, as the synthesizer's buttons name them.
std::string slot_text(int slot) {
    std::string s = "A11";
    s[0] = char('A' + slot / 64);
    s[1] = char('1' + slot / 8 % 8);
    s[2] = char('1' + slot % 8);
    return s;
}

// The slot typed ("a12", "B88"), or -1.
int slot_typed(const std::string& t) {
    if (t.size() != 3) return -1;
    const int bank = std::toupper(static_cast<unsigned char>(t[0])) - 'A';
    const int group = t[1] - '1', number = t[2] - '1';
    if (bank < 0 || bank > 1 || group < 0 || group > 7 || number < 0 || number > 7) return -1;
    return bank * 64 + group * 8 + number;
}

// The patch screen shows these 18 bytes.
bool is_shown_patch(const LibraryEntry& p) {
    for (int k = 0; k < 16; ++k)
        if (data[REC_SLIDERS + k] != p.body[k]) return false;
    return data[REC_SW1] == p.body[16] && data[REC_SW2] == p.body[17];
}

// The name of the patch the patch screen shows, changed there at once.
void rename_shown(const std::string& name) {
    set_patchname(name);
    setactivepage(0);
    name_field();
    setactivepage(PAGE);
}

bool same_name(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) !=
            std::tolower(static_cast<unsigned char>(b[k])))
            return false;
    return true;
}

void done(const std::string& what) {
    show_message(what.c_str());
}

// F2 and F3: a text of the chosen patch (its tags, its note) edited on the
// message line and kept in the library by `keep`, and in the row. The patch,
// or nullptr when nothing was kept: there is no patch, the key was cancelled
// (the message line cleared) or the library refused (its error said).
LibraryEntry* edit_kept(std::string LibraryEntry::*text, const char* caption, int most,
                        bool (*keep)(LibraryId, const char*)) {
    LibraryEntry* p = chosen_row();
    if (!p) return nullptr;
    std::string typed = (*p).*text;
    if (!edit_text(caption, typed, most, true)) {
        clear_message();
        return nullptr;
    }
    if (!keep(p->id, typed.c_str())) {
        show_library_error();
        return nullptr;
    }
    (*p).*text = typed;
    return p;
}

// The page read again after a change and drawn with its count: the change may
// move the chosen patch, or take it off the page.
void redraw_page() {
    fetch_page();
    draw_rows();
    draw_number();
}

} // namespace

void set_patchname(const std::string& name) {
    std::memset(patchname, 0, sizeof patchname);
    std::strncpy(patchname, name.c_str(), sizeof patchname - 1);
    // A longer name ends in '~' where it is cut, so that "Brass 465" is not
    // taken for a patch named "Brass 46".
    if (name.size() > sizeof patchname - 1) patchname[sizeof patchname - 2] = '~';
}

LibraryEntry* chosen_row() {
    if (browse.rows.empty()) return nullptr;
    return &browse.rows[std::size_t(browse.cursor)];
}

void name_patch() {
    LibraryEntry* p = chosen_row();
    if (!p) return;
    std::string typed = p->name;
    if (!enter_library_name(typed)) return clear_message();
    if (!library_name(p->id, typed.c_str())) return show_library_error();
    if (is_shown_patch(*p)) rename_shown(typed);
    redraw_page();   // under words, a new name may leave the page or bring another
    clear_message(); // the row shows the name
}

void tag_patch() {
    if (!edit_kept(&LibraryEntry::tags, "ENTER TAGS: ", TAGS_MAX, library_tags)) return;
    redraw_page();
    clear_message(); // the row shows the tags
}

void note_patch() {
    const LibraryEntry* p = edit_kept(&LibraryEntry::note, "ENTER NOTE: ", NOTE_MAX, library_note);
    if (!p) return;
    const LibraryId id = p->id;
    const bool taken_away = p->note.empty();
    redraw_page(); // the row may be another patch's now
    done(taken_away ? "Patch " + std::to_string(id) + ": note taken away"
                    : "Patch " + std::to_string(id) + ": note kept");
}

void put_in_bank() {
    LibraryEntry* p = chosen_row();
    if (!p) return;
    const LibraryEntry patch = *p;
    std::vector<LibraryBankEntry> banks;
    if (!library_banks(banks)) return show_library_error();
    std::vector<std::string> names;
    for (const LibraryBankEntry& b : banks)
        names.push_back(b.name);
    std::string bank = browse.bank;
    if (bank.empty() && !names.empty()) bank = names.front();
    if (!edit_text("ENTER BANK: ", bank, LIB_NAME_MAX, false, &names)) return clear_message();
    bool known = false;
    for (const std::string& n : names)
        if (!known && same_name(n, bank)) { // a bank's name is one name whatever its case
            bank = n;
            known = true;
        }
    if (!known) {
        if (!ask_yes("No bank " + quoted(bank) + " yet: make it? (Y/N)")) return;
        if (!library_bank_new(bank.c_str())) return show_library_error();
    }
    if (bank != browse.bank) browse.next_slot = 0;
    browse.bank = bank;
    std::string slot_name = slot_text(browse.next_slot);
    int slot = -1;
    while (slot < 0) {
        if (!edit_text("ENTER SLOT: ", slot_name, 3, false)) return clear_message();
        slot = slot_typed(slot_name);
        if (slot < 0) beep(); // A11 .. B88 only
    }
    LibraryId holder = 0;
    if (!library_bank_slot(bank.c_str(), slot, holder)) return show_library_error();
    const std::string where = quoted(bank) + " " + slot_text(slot);
    if (holder == patch.id) return done(patch_words(patch) + " is in " + where + " already");
    if (holder != 0 && !ask_yes(where + " holds patch " + std::to_string(holder) +
                                ": put this one there instead? (Y/N)"))
        return;
    if (!library_bank_put(bank.c_str(), slot, patch.id)) return show_library_error();
    browse.next_slot = (slot + 1) % SLOTS;
    done(patch_words(patch) + " put into " + where);
}

void delete_patch() {
    LibraryEntry* p = chosen_row();
    if (!p) return;
    const LibraryEntry patch = *p;
    std::vector<LibraryBankSlot> held;
    if (!library_banks_holding(patch.id, held)) return show_library_error();
    std::string question = "Delete patch " + std::to_string(patch.id) + " " + quoted(patch.name);
    if (!held.empty()) {
        question += ", also from " + quoted(held.front().bank) + " " + slot_text(held.front().slot);
        if (held.size() > 1) question += " and " + std::to_string(held.size() - 1) + " more";
    }
    if (!ask_yes(question + "? (Y/N)")) return;
    if (!library_delete(patch.id, !held.empty())) return show_library_error();
    if (patch.id == browse.like) { // the patches were like this one: all of them again
        browse.like = 0;
        browse.rows.clear();
        browse.cursor = 0;
        draw_captions();
    }
    redraw_page();
    done(patch_words(patch) + " deleted");
}

} // namespace tw
