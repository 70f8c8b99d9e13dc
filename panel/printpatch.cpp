// F7: the patch's parameters as a plain-text listing on the printer.
#include "core/helpers.h"
#include "core/state.h"
#include "panel/panel.h"
#include "pc/pc.h"

namespace tw {

namespace {

constexpr int light_grey = 7; // the message line's text colour
constexpr char esc = 0x1B;

// The message line of the patch screen.
void erase_message() {
    bar(230, 235, 600, 248);
}

// The printer is not ready (or refused the listing): 'Y' to try again, ESC
// to give up; every other key is answered by a beep. True for 'Y'.
bool retry_prompt() {
    char ch = 0; // the key read, in upper case
    setfillstyle(color::solid_fill, color::black);
    setcolor(light_grey);
    erase_message();
    outtextxy(250, 240, "Printer Error - 'Y' to Retry 'ESC' to Cancel");
    do {
        beep();
        ch = char(toupper(getch()));
    } while (ch != 'Y' && ch != esc);
    erase_message();
    return ch == 'Y';
}

} // namespace

bool listpatch() {
    fprintf(stdprn, "             JUNO 106 PATCH PARAMATER LISTING\n\n");
    fprintf(stdprn, " INSTRUMENT NAME - ");
    fprintf(stdprn, "%s \n", patchname[0] != '\0' ? patchname : ptch);
    for (const ListingRow& r : listing_rows())
        fprintf(stdprn, " %-10s= %s%s%s", r.label, r.gap, r.value.c_str(), r.end);
    return fflush(stdprn) == 0;
}

int printpatch() {
    int pcheck = 0; // the printer status last read
    for (;;) {
        pcheck = biosprint(2, 0x20, 0);
        if (pcheck != lpt_ready) {
            if (!retry_prompt()) return 0;
            continue;
        }
        setfillstyle(color::solid_fill, color::black);
        erase_message();
        setcolor(light_grey);
        outtextxy(250, 240, ".....PRINTING...");
        bool printed = listpatch();
        erase_message();
        if (printed) return 1;
        // The printing system refused the listing: the same choice as for a
        // printer that is not ready, and 'Y' sends the whole listing anew.
        if (!retry_prompt()) return 0;
    }
}

} // namespace tw
