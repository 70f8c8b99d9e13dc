// The frame of the editor: start-up, the loop that waits for a System
// Exclusive message or a key, the command keys, and the exit sequence.
#include "mainloop/mainloop.h"

#include "core/state.h"
#include "display/display.h"
#include "edit/edit.h"
#include "edit/parameter_change.h"
#include "library/library.h"
#include "libscreen/libscreen.h"
#include "midi/io401.h"
#include "midi/message_check.h"
#include "midi/messages.h"
#include "midi/midi.h"
#include "panel/panel.h"
#include "pc/pc.h"

namespace tw {

// Step 2 of a turn: the command of an extended key. Returns false on F1.
bool command_key() {
    int n = 0;      // the key just read; after the extended-key prefix, the scan code
    int loaded = 0; // result of getinst (a local: the PC program's global i is read's value)
    n = getch();
    audition_stop();                    // any key ends the notes Shift+F6 struck
    if (n != KEY_EXTENDED) return true; // an ordinary key does nothing
    n = getch();
    if (n == SCAN_F1) return false;
    if (editkey(n)) return true; // the editing keys leave the send-pending flag alone
    if (n == SCAN_SHIFT_F2) {
        // The library screen: a patch chosen there is taken in as F9 takes a
        // file; left with ESC, it leaves the send-pending flag alone too.
        if (libscreen() == 1) {
            mdata[MSG_TYPE] = PATCH_DUMP;
            sp = 1;
            fr = 1;
        }
        return true;
    }
    if (n == SCAN_F2) listfiles();
    if (n == SCAN_F3) chchannel(0);
    if (n == SCAN_F4) chchannel(1);
    if (n == SCAN_F5) mode(0);
    if (n == SCAN_F6) sendpatch();
    if (n == SCAN_SHIFT_F6) audition_record();
    if (n == SCAN_F7) printpatch();
    if (n == SCAN_F8) ranpatch();
    sp = 1;
    if (n == SCAN_F9) {
        loaded = getinst();
        if (loaded == 1) {
            mdata[MSG_TYPE] = PATCH_DUMP;
            sp = 1;
            fr = 1;
        }
    }
    if (n == SCAN_F10) writeinst();
    return true;
}

// After the wait: a dump or change is left for take_message only when the
// read that ended the wait gathered it whole (j bytes from position 0). One
// cut short or too long would be taken with older contents in its missing
// positions. A wait ended by a key has no such read: what the buffer holds
// then is older contents behind a read of other bytes, and is dropped too.
void drop_broken_message() {
    std::uint8_t type = mdata[MSG_TYPE];
    if (type != PATCH_DUMP && type != PARAMETER_CHANGE) return;
    if (!whole_message(mdata, j)) mdata[MSG_TYPE] = 0;
}

void loaddump() {
    for (int x = 0; x <= SLIDER_COUNT; x++) // the patch number and the sixteen sliders
        data[REC_PATCH + x] = mdata[DUMP_PATCH + x];
    parse1(DUMP_SW1);
    parse2(DUMP_SW2);
}

// Steps 3 and 4 of a turn: a patch dump or a parameter change waiting in mdata.
void take_message() {
    if (mdata[MSG_TYPE] == PATCH_DUMP) {
        loaddump();
        editnewpatch(); // edits and their history start over from the dump
        setvisualpage(0);
        getpatch();
        adsr(data[REC_ATTACK], data[REC_DECAY], data[REC_SUSTAIN], data[REC_RELEASE]);
        mdata[MSG_TYPE] = 0;
        if (sp == 1) {
            sp = 0;
            sendpatch();
        }
    }

    if (mdata[MSG_TYPE] == PARAMETER_CHANGE) {
        takechange(mdata[CHANGE_NUMBER], mdata[CHANGE_VALUE]);
        mdata[MSG_TYPE] = 0;
    }
}

namespace {

// Start-up, then turns of the loop until F1.
void run() {
    setup();
    initmpu();
    setvisualpage(0);
    getpatch();

    for (;;) {
        // Wait for a System Exclusive message or a key.
        for (;;) {
            if (getmidi() > 0 && mdata[MSG_START] == SYSEX_START) break;
            if (kbhit()) break;
        }
        drop_broken_message();
        if (kbhit() && !command_key()) return;
        take_message();
    }
}

} // namespace

void editor_exit() {
    audition_stop();
    putcmd(MPU_RESET);
    restorecrtmode();
}

int editor_main() {
    try {
        run();
    } catch (const ProgramExit& e) {
        return e.status;
    } catch (const ProgramQuit&) {
        // The window was closed or a signal arrived: end as F1 does.
    }
    editor_exit();
    return 0;
}

} // namespace tw
