// The frame of the editor: start-up, the loop that waits for a System
// Exclusive message or a key, the command keys, and the exit sequence.
#include "mainloop/mainloop.h"

#include "core/state.h"
#include "display/display.h"
#include "library/library.h"
#include "midi/io401.h"
#include "midi/messages.h"
#include "midi/midi.h"
#include "panel/panel.h"
#include "platform/pc.h"

namespace tw {

namespace {

constexpr int KEY_F1 = 59, KEY_F2 = 60, KEY_F3 = 61, KEY_F4 = 62, KEY_F5 = 63, KEY_F6 = 64,
              KEY_F7 = 65, KEY_F8 = 66, KEY_F9 = 67, KEY_F10 = 68;
constexpr int LAST_SLIDER = SLIDER_COUNT - 1; // parameter numbers 0x00..0x0F are the sliders

} // namespace

// Step 2 of a turn: the command of an extended key. Returns false on F1.
bool command_key() {
    int n = 0; // the key just read; after the extended-key prefix, the scan code
    int i = 0; // result of getinst
    n = getch();
    if (n != 0) return true; // an ordinary key does nothing
    n = getch();
    if (n == KEY_F1) return false;
    if (n == KEY_F2) listfiles();
    if (n == KEY_F3) chchannel(0);
    if (n == KEY_F4) chchannel(1);
    if (n == KEY_F5) mode(0);
    if (n == KEY_F6) sendpatch();
    if (n == KEY_F7) printpatch();
    if (n == KEY_F8) ranpatch();
    sp = 1;
    if (n == KEY_F9) {
        i = getinst();
        if (i == 1) {
            mdata[MSG_TYPE] = PATCH_DUMP;
            sp = 1;
            fr = 1;
        }
    }
    if (n == KEY_F10) writeinst();
    return true;
}

// Steps 3 and 4 of a turn: a patch dump or a parameter change waiting in mdata.
void take_message() {
    if (mdata[MSG_TYPE] == PATCH_DUMP) {
        for (int x = 0; x <= 16; x++) data[x] = mdata[x + DUMP_PATCH];
        parse1(DUMP_SW1);
        parse2(DUMP_SW2);
        setvisualpage(0);
        getpatch();
        adsr(data[12], data[13], data[14], data[15]);
        mdata[MSG_TYPE] = 0;
        if (sp == 1) {
            sp = 0;
            sendpatch();
        }
    }

    if (mdata[MSG_TYPE] == PARAMETER_CHANGE) {
        int pp = mdata[CHANGE_NUMBER];
        if (pp == PARAM_SW1)
            parse1(CHANGE_VALUE);
        else if (pp == PARAM_SW2)
            parse2(CHANGE_VALUE);
        else if (pp <= LAST_SLIDER)
            data[pp + 1] = mdata[CHANGE_VALUE];
        // Numbers above 0x11 have no field: storing them would overwrite the
        // decoded or raw switch bytes (which are sent and saved) or run past
        // the record. Their value is ignored; changepatch draws nothing for them.
        changepatch(pp + 1);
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
        if (kbhit() && !command_key()) return;
        take_message();
    }
}

} // namespace

void editor_exit() {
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
