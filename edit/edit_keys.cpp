// The editing keys: Up and Down choose a parameter row, Left and Right change
// its value by one, PgDn and PgUp by eight, Home and End to its lowest and
// highest; F11 compares, F12 undoes and Shift+F12 redoes. A change goes
// through the record and the live-change column as the same change from the
// synthesizer does, and out to the synthesizer at once.
#include "edit/edit.h"

#include "core/state.h"
#include "display/display.h"
#include "edit/editing.h"
#include "edit/parameter_change.h"
#include "edit/rows.h"
#include "edit/send.h"
#include "pc/pc.h"

namespace tw {

Editing editing;

namespace {

// Takes the change in and sends it.
void make(int pp, std::uint8_t value) {
    takechange(pp, value);
    sendchange(pp, value);
}

void tell_sounding() {
    showsounding(editing.history.done > 0 ? Sounding::edited : Sounding::unedited);
}

// A key that changes the patch works on the edited one: comparing ends first.
void back_to_edited() {
    if (editing.comparing) compareoff();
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

void undo() {
    back_to_edited();
    Edit e{};
    if (!editing.history.undo(e)) return;
    make(e.pp, e.before);
    tell_sounding();
}

void redo() {
    back_to_edited();
    Edit e{};
    if (!editing.history.redo(e)) return;
    make(e.pp, e.after);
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
    {SCAN_F12, undo},
    {SCAN_SHIFT_F12, redo},
};

} // namespace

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
}

void edit_reset() {
    editing = Editing{};
    marks_reset();
    send_reset();
}

} // namespace tw
