// The prompts of the library screen, laid out as the patch screen's name
// prompt: the caption in light red, the typed characters and the cursor
// mark "_" in cyan in a black field. A library name is longer than a file's:
// up to 64 characters, spaces and the PC's upper half included.
#include "libscreen/name_entry.h"

#include "core/helpers.h"
#include "libscreen/browse.h"
#include "libscreen/layout.h"
#include "pc/pc.h"

#include <cctype>

namespace tw {

using namespace libview;

namespace {

constexpr int FIELD_L = 109, FIELD_X = 114;
constexpr int FIELD_CHARS = (MESSAGE_R + 1 - FIELD_X) / 8 - 1; // and the "_"

void draw_field(const std::string& text) {
    setfillstyle(color::solid_fill, color::black);
    bar(FIELD_L, MESSAGE_T, MESSAGE_R, MESSAGE_B);
    setcolor(color::cyan);
    // A text longer than the field shows its end, where typing goes on.
    const std::size_t from = text.size() > FIELD_CHARS ? text.size() - FIELD_CHARS : 0;
    outtextxy(FIELD_X, MESSAGE_Y, (text.substr(from) + "_").c_str());
}

// The place of `text` among `choices`, or -1.
int choice_of(const std::vector<std::string>& choices, const std::string& text) {
    for (std::size_t k = 0; k < choices.size(); ++k)
        if (choices[k] == text) return int(k);
    return -1;
}

} // namespace

bool is_text(int ch) {
    return ch >= ' ' && ch != 127;
}

bool edit_text(const char* caption, std::string& text, int most, bool empty_ok,
               const std::vector<std::string>* choices) {
    clear_message();
    setcolor(color::light_red);
    outtextxy(MESSAGE_X, MESSAGE_Y, caption);
    draw_field(text);
    for (;;) {
        int ch = getch();
        if (ch == KEY_ESC) return false;
        if (ch == KEY_ENTER && (empty_ok || !text.empty())) return true;
        if (ch == KEY_EXTENDED) {
            const int scan = getch();
            if (!choices || choices->empty() || (scan != SCAN_UP && scan != SCAN_DOWN)) continue;
            const int n = int(choices->size());
            const int at = choice_of(*choices, text);
            const int to = at < 0 ? 0 : (at + (scan == SCAN_DOWN ? 1 : n - 1)) % n;
            text = (*choices)[std::size_t(to)];
        } else if (ch == KEY_BACKSPACE) {
            if (!text.empty()) text.pop_back();
        } else if (is_text(ch)) {
            if (int(text.size()) < most)
                text += char(ch);
            else
                beep();
        } else {
            continue;
        }
        draw_field(text);
    }
}

bool enter_library_name(std::string& name) {
    if (int(name.size()) > LIB_NAME_MAX) name.resize(LIB_NAME_MAX);
    return edit_text("ENTER NAME: ", name, LIB_NAME_MAX, false);
}

bool ask_yes(const std::string& question) {
    show_message(question.c_str());
    for (;;) {
        const int ch = getch();
        if (ch == KEY_EXTENDED) {
            getch(); // no extended key answers
            continue;
        }
        const int answer = std::toupper(ch);
        if (answer == 'Y' || answer == 'N' || ch == KEY_ESC) {
            clear_message();
            return answer == 'Y';
        }
    }
}

} // namespace tw
