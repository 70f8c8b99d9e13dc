// A patch name typed on the message line: the typed characters followed by
// the cursor mark "_" in the input field, one key at a time.
#include "library/name_prompt.h"

#include "core/helpers.h"
#include "core/state.h"
#include "library/library.h"
#include "pc/pc.h"

namespace tw {

namespace {

constexpr int NOT_A_NAME_KEY = 30; // what an extended key counts as: neither prompt accepts it

bool save_accepts(int ch) {
    return (ch >= '0' && ch <= '9') || (ch >= '@' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

bool load_accepts(int ch) {
    return ch >= '!' && ch <= 'z';
}

void open_prompt(char* buffer, std::size_t size) {
    for (std::size_t k = 0; k < size; ++k)
        buffer[k] = 0;
    setfillstyle(color::solid_fill, color::black);
    setcolor(color::light_red);
    clrkey();
    outtextxy(200, 240, "     ENTER NAME: _");
    setcolor(color::cyan);
    bar(325, 235, 525, 248);
    outtextxy(330, 240, "_");
}

void redraw_field(const char* buffer) {
    bar(325, 235, 525, 248);
    outtextxy(330, 240, buffer);
}

} // namespace

const NamePrompt save_prompt = {save_accepts, true, 200};
const NamePrompt load_prompt = {load_accepts, false, 230};

int name_prompt(const NamePrompt& prompt, char* buffer, std::size_t size) {
    int nc = 0;     // characters typed so far
    signed char ch; // the key just read: codes 128 to 255 are negative, so never accepted
    open_prompt(buffer, size);
    for (;;) {
        ch = static_cast<signed char>(getch());
        if (ch == KEY_ENTER && nc > 0) break;
        if (ch == KEY_ESC) {
            bar(prompt.esc_left, 235, 525, 248);
            return 0;
        }
        if (ch == KEY_EXTENDED) {
            if (getch() == SCAN_F2) listfiles();
            ch = NOT_A_NAME_KEY;
        }
        if (prompt.accepts(ch)) {
            if (nc < NAME_MAX_CHARS)
                buffer[nc++] = static_cast<char>(toupper(ch));
            else
                beep();
        } else if (prompt.beep_refused) {
            beep();
        }
        if (ch == KEY_BACKSPACE) {
            if (nc > 0) --nc;
            buffer[nc] = '_';
            buffer[nc + 1] = 0;
        } else {
            buffer[nc] = '_';
        }
        redraw_field(buffer);
    }
    buffer[nc] = 0;
    std::strcpy(patchname, buffer);
    return 1;
}

} // namespace tw
