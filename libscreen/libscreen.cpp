// Shift+F2: the library screen and its keys. It draws on page 1 only, as the
// file listing does, so that ESC brings the patch screen back untouched.
// Nothing is read from the MIDI interface while it is open.
#include "libscreen/libscreen.h"

#include "core/helpers.h"
#include "core/state.h"
#include "display/drawing_state.h"
#include "libscreen/browse.h"
#include "libscreen/layout.h"
#include "libscreen/name_entry.h"
#include "midi/messages.h"
#include "platform/pc.h"

#include <algorithm>

namespace tw {

using namespace libview;

Browse browse;

void libscreen_reset() { browse = Browse{}; }

bool fetch_page() {
    std::vector<LibraryEntry> found;
    browse.failed = !library_find(browse.words.c_str(), browse.top, ROWS + 1, found);
    if (!browse.failed && found.empty() && browse.top > 0) {
        // The patches beyond the first page went away meanwhile: back to the start.
        browse.top = 0;
        browse.failed = !library_find(browse.words.c_str(), 0, ROWS + 1, found);
    }
    browse.more = int(found.size()) > ROWS;
    if (browse.more) found.resize(ROWS);
    browse.rows = std::move(found);
    browse.cursor = std::clamp(browse.cursor, 0, std::max(0, int(browse.rows.size()) - 1));
    return !browse.failed;
}

namespace {

bool is_text(int ch) { return ch >= ' ' && ch != 127; } // printable ASCII and the PC's upper half

void redraw_page() {
    if (!fetch_page()) show_library_error();
    else clear_message();
    draw_rows();
    draw_number();
}

void move_cursor(int to) {
    const int from = browse.cursor;
    browse.cursor = to;
    draw_row(from);
    draw_row(to);
    draw_number();
}

void scroll_to(long top, int cursor) {
    browse.top = std::max(0L, top);
    browse.cursor = cursor;
    redraw_page();
}

void down() {
    if (browse.cursor + 1 < int(browse.rows.size()))
        move_cursor(browse.cursor + 1);
    else if (browse.more)
        scroll_to(browse.top + 1, browse.cursor);
}

void up() {
    if (browse.cursor > 0)
        move_cursor(browse.cursor - 1);
    else if (browse.top > 0)
        scroll_to(browse.top - 1, 0);
}

void page_down() {
    if (browse.more)
        scroll_to(browse.top + ROWS, browse.cursor);
    else if (!browse.rows.empty())
        move_cursor(int(browse.rows.size()) - 1);
}

void page_up() {
    if (browse.top > 0)
        scroll_to(browse.top - ROWS, browse.cursor);
    else if (!browse.rows.empty())
        move_cursor(0);
}

void home() {
    if (browse.top > 0)
        scroll_to(0, 0);
    else if (!browse.rows.empty())
        move_cursor(0);
}

// The words changed: the patches found for them, from the first.
void refind() {
    draw_words();
    scroll_to(0, 0);
}

void favourite() {
    if (browse.rows.empty()) return;
    LibraryEntry& p = browse.rows[std::size_t(browse.cursor)];
    if (!library_favourite(p.id, !p.favourite)) return show_library_error();
    p.favourite = !p.favourite;
    draw_row(browse.cursor);
}

void name() {
    if (browse.rows.empty()) return;
    LibraryEntry& p = browse.rows[std::size_t(browse.cursor)];
    std::string typed = p.name;
    if (!enter_library_name(typed)) return clear_message();
    if (!library_name(p.id, typed.c_str())) return show_library_error();
    redraw_page(); // under words, a new name may leave the page or bring another
}

// The chosen patch into mdata as its patch dump, and its name (as much as
// the patch screen's name holds) into patchname.
bool choose() {
    if (browse.rows.empty()) return false;
    LibraryEntry p;
    if (!library_get(browse.rows[std::size_t(browse.cursor)].id, p)) {
        show_library_error();
        return false;
    }
    mdata[MSG_START] = SYSEX_START;
    mdata[MSG_MAKER] = ROLAND_ID;
    mdata[MSG_TYPE] = PATCH_DUMP;
    mdata[MSG_CHANNEL] = 0x00;
    mdata[DUMP_PATCH] = 0x00;
    std::memcpy(mdata + DUMP_SLIDERS, p.body, LIB_BODY_SIZE);
    mdata[DUMP_END] = SYSEX_END;
    std::memset(patchname, 0, sizeof patchname);
    std::strncpy(patchname, p.name.c_str(), sizeof patchname - 1);
    return true;
}

void no_library() {
    setcolor(notice_color);
    outtextxy(200, 240, "No Patch Library");
    outtextxy(200, 260, "Hit Any Key To Continue");
    getch();
    clrkey(); // the rest of an extended key runs no command
}

void back_to_patch_screen() {
    setactivepage(0);
    setvisualpage(0);
}

// The keys without a character: moving, the favourite mark, naming.
void extended(int scan) {
    switch (scan) {
    case SCAN_DOWN: return down();
    case SCAN_UP: return up();
    case SCAN_PAGE_DOWN: return page_down();
    case SCAN_PAGE_UP: return page_up();
    case SCAN_HOME: return home();
    case SCAN_INSERT: return favourite();
    case SCAN_F10: return name();
    default: return; // no meaning here
    }
}

} // namespace

int libscreen() {
    KeepDrawingState keep; // the patch screen's routines rely on what they left
    setactivepage(PAGE);
    cleardevice();
    setvisualpage(PAGE);
    if (!library_present()) {
        no_library();
        back_to_patch_screen();
        return 0;
    }
    fetch_page();
    draw_library_screen();
    for (;;) {
        int ch = getch();
        if (ch == KEY_EXTENDED) {
            extended(getch());
        } else if (ch == KEY_ESC) {
            break;
        } else if (ch == KEY_ENTER) {
            if (choose()) {
                back_to_patch_screen();
                return 1;
            }
        } else if (ch == KEY_BACKSPACE) {
            if (browse.words.empty()) continue;
            browse.words.pop_back();
            refind();
        } else if (is_text(ch)) {
            if (int(browse.words.size()) >= WORDS_MAX) {
                beep();
                continue;
            }
            browse.words += char(ch);
            refind();
        }
    }
    back_to_patch_screen();
    return 0;
}

} // namespace tw
