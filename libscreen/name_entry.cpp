// The name prompt of the library screen, laid out as the patch screen's:
// "ENTER NAME:" in light red, the typed characters and the cursor mark "_"
// in cyan in a black field. A library name is longer than a file's: up to
// 64 characters, spaces and the PC's upper half included.
#include "libscreen/name_entry.h"

#include "core/helpers.h"
#include "libscreen/browse.h"
#include "libscreen/layout.h"
#include "pc/pc.h"

namespace tw {

using namespace libview;

namespace {

constexpr int FIELD_L = 109, FIELD_X = 114;

void draw_field(const std::string& name) {
    setfillstyle(color::solid_fill, color::black);
    bar(FIELD_L, MESSAGE_T, MESSAGE_R, MESSAGE_B);
    setcolor(color::cyan);
    outtextxy(FIELD_X, MESSAGE_Y, (name + "_").c_str());
}

} // namespace

bool enter_library_name(std::string& name) {
    if (int(name.size()) > LIB_NAME_MAX) name.resize(LIB_NAME_MAX);
    clear_message();
    setcolor(color::light_red);
    outtextxy(MESSAGE_X, MESSAGE_Y, "ENTER NAME: ");
    draw_field(name);
    for (;;) {
        int ch = getch();
        if (ch == KEY_ESC) return false;
        if (ch == KEY_ENTER && !name.empty()) return true;
        if (ch == KEY_EXTENDED) {
            getch(); // no extended key has a meaning here
            continue;
        }
        if (ch == KEY_BACKSPACE) {
            if (!name.empty()) name.pop_back();
        } else if (ch >= ' ' && ch != 127) {
            if (int(name.size()) < LIB_NAME_MAX)
                name += char(ch);
            else
                beep();
        } else {
            continue;
        }
        draw_field(name);
    }
}

} // namespace tw
