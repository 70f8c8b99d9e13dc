// F2: the names of the patch files in the current directory on page 1, six
// columns of rows 10 pixels apart, page after page; page 0 is never drawn on,
// so the patch screen and an open name prompt come back as they were.
#include "library/library.h"

#include "core/helpers.h"
#include "pc/pc.h"

namespace tw {

namespace {

constexpr int FIRST = 10;   // x and y of the first name of a page
constexpr int COLUMN = 100; // room for 12 characters
constexpr int ROW = 10;
constexpr int LAST_X = 600; // beyond it a new row begins
constexpr int LAST_Y = 300; // beyond it the page is full

void wait_and_discard_keys() {
    while (!kbhit())
        continue;
    clrkey(); // the key that ends a page runs no command
}

void back_to_patch_screen() {
    setactivepage(0);
    setvisualpage(0);
    setcolor(color::cyan); // the colour of the name prompts' input field
}

void no_files() {
    outtextxy(200, 240, "No Juno106 Files Found");
    outtextxy(200, 260, "Hit Any Key To Continue");
    getch();
    setfillstyle(color::solid_fill, color::black);
    bar(230, 235, 525, 248);
    back_to_patch_screen();
}

} // namespace

int listfiles() {
    int x = FIRST, y = FIRST; // position of the name drawn last
    ffblk filelist;           // the directory search

    setactivepage(1);
    cleardevice();
    setcolor(color::light_green);
    setvisualpage(1);
    if (findfirst("*.jno", &filelist, 0) != 0) {
        no_files();
        return 0;
    }
    outtextxy(x, y, filelist.ff_name);
    while (findnext(&filelist) == 0) {
        x += COLUMN;
        if (x > LAST_X) {
            y += ROW;
            x = FIRST;
        }
        outtextxy(x, y, filelist.ff_name);
        if (y > LAST_Y) {
            outtextxy(200, 340, "MORE FILES... HIT ANY KEY");
            wait_and_discard_keys();
            x = FIRST;
            y = FIRST;
            cleardevice();
        }
    }
    outtextxy(200, 340, "HIT ANY KEY TO CONTINUE");
    wait_and_discard_keys();
    back_to_patch_screen();
    return 1;
}

} // namespace tw
