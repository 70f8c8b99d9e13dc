// The editing keys: Up and Down choose a parameter row, Left and Right change
// its value by one, PgDn and PgUp by eight, Home and End to its lowest and
// highest; F11 compares, F12 undoes and Shift+F12 redoes; Shift+F8 varies the
// patch, Ctrl+F8 sets how much, Shift+F9 and Shift+F10 morph it. A change goes
// through the record and the live-change column as the same change from the
// synthesizer does, and out to the synthesizer at once.
#include "edit/edit.h"

#include "core/state.h"
#include "display/display.h"
#include "edit/breed_keys.h"
#include "edit/editing.h"
#include "edit/parameter_change.h"
#include "edit/rows.h"
#include "edit/send.h"
#include "pc/pc.h"

namespace tw {

Editing editing;

void tell_sounding() {
    showsounding(editing.history.done > 0 ? Sounding::edited : Sounding::unedited);
}

// A key that changes the patch works on the edited one: comparing ends first.
void back_to_edited() {
    if (editing.comparing) compareoff();
}

namespace {

// Takes the change in and sends it.
void make(int pp, std::uint8_t value) {
    takechange(pp, value);
    sendchange(pp, value);
}

void choose(int row) {
    showmarker((row + ROW_COUNT) % ROW_COUNT);
}

void change(Step step) {
    back_to_edited();
    std::optional<Change> c = stepchange(editmarks.row, step);
    if (!c) return;
    editing.history.push(Edit{c->pp, sendablevalue(c->pp), c->value});
    make(c->pp, c->value);
    tell_sounding();
}

// F12 and Shift+F12: a key's edits undone, the last first, or made again,
// the first first. The edits one key made together go together: after an
// undo, the history's next edit is the one just undone, so in either
// direction the walk goes on while that one is joined to the edit before.
void walk_history(bool back) {
    back_to_edited();
    History& h = editing.history;
    Edit e{};
    const auto step = [&] { return back ? h.undo(e) : h.redo(e); };
    if (!step()) return;
    do
        make(e.pp, back ? e.before : e.after);
    while (h.next_joined() && step());
    tell_sounding();
}

void compare() {
    if (editing.comparing)
        compareoff();
    else
        compareon();
}

struct EditingKey {
    int scan;
    void (*run)();
};

const EditingKey editing_keys[] = {
    {SCAN_UP, [] { choose(editmarks.row - 1); }},
    {SCAN_DOWN, [] { choose(editmarks.row + 1); }},
    {SCAN_LEFT, [] { change(Step::down1); }},
    {SCAN_RIGHT, [] { change(Step::up1); }},
    {SCAN_PAGE_DOWN, [] { change(Step::down8); }},
    {SCAN_PAGE_UP, [] { change(Step::up8); }},
    {SCAN_HOME, [] { change(Step::lowest); }},
    {SCAN_END, [] { change(Step::highest); }},
    {SCAN_F11, compare},
    {SCAN_F12, [] { walk_history(true); }},
    {SCAN_SHIFT_F12, [] { walk_history(false); }},
    {SCAN_SHIFT_F8, varykey},
    {SCAN_CTRL_F8, varyamountkey},
    {SCAN_SHIFT_F9, [] { morphkey(-1); }},
    {SCAN_SHIFT_F10, [] { morphkey(+1); }},
};

} // namespace

void keepedit(int pp, std::uint8_t value, bool joined) {
    editing.history.push(Edit{pp, sendablevalue(pp), value, joined});
    make(pp, value);
}

bool editkey(int scan) {
    for (const EditingKey& k : editing_keys) {
        if (k.scan != scan) continue;
        showmarker(editmarks.row); // the marks appear with the first editing key
        k.run();
        return true;
    }
    return false;
}

void editnewpatch() {
    std::memcpy(editing.base, data, sizeof data);
    editing.comparing = false;
    editing.history.clear();
    editmarks.sounding = Sounding::unedited; // the full redraw that follows shows it
    breednewpatch();
}

void edit_reset() {
    editing = Editing{};
    marks_reset();
    send_reset();
    breed_reset();
}

} // namespace tw
