// Shift+F2: the library screen and its keys. It draws on page 1 only, as the
// file listing does, so that ESC brings the patch screen back untouched.
// Nothing is read from the MIDI interface while it is open.
#include "libscreen/libscreen.h"

#include "core/helpers.h"
#include "core/state.h"
#include "display/drawing_state.h"
#include "edit/breed_keys.h"
#include "libscreen/browse.h"
#include "libscreen/layout.h"
#include "libscreen/name_entry.h"
#include "midi/messages.h"
#include "midi/midi.h"
#include "pc/pc.h"

#include <algorithm>

namespace tw {

using namespace libview;

Browse browse;

void libscreen_reset() {
    browse = Browse{};
}

namespace {

// The page of the patches after `after` (0: from the first); in the list of
// the patches like one, the page from the top-th on.
bool fetch_after(LibraryId after) {
    std::vector<LibraryEntry> found;
    LibraryPage page{browse.words, after, 0, ROWS + 1};
    if (browse.like > 0) {
        page.after = 0;
        page.like = browse.like;
        page.offset = int(browse.top);
    }
    browse.failed = !library_find(page, found);
    browse.more = int(found.size()) > ROWS;
    if (browse.more) found.resize(ROWS);
    browse.rows = std::move(found);
    browse.cursor = std::clamp(browse.cursor, 0, std::max(0, int(browse.rows.size()) - 1));
    return !browse.failed;
}

// Up to n patches just before the first row, in order.
bool fetch_before(int n, std::vector<LibraryEntry>& out) {
    browse.failed = !library_find(LibraryPage{browse.words, 0, browse.rows.front().id, n}, out);
    return !browse.failed;
}

} // namespace

bool fetch_page() {
    if (browse.like > 0) {
        if (!fetch_after(0)) return false;
        if (browse.rows.empty() && browse.top > 0) { // the last page went away meanwhile
            browse.top = 0;
            return fetch_after(0);
        }
        return true;
    }
    if (browse.rows.empty()) {
        browse.top = 0;
        return fetch_after(0);
    }
    if (!fetch_after(browse.rows.front().id - 1)) return false;
    // The patches from the first row on went away meanwhile: back to the start.
    if (browse.rows.empty() && browse.top > 0) {
        browse.top = 0;
        return fetch_after(0);
    }
    return true;
}

namespace {

void show_page(bool ok) {
    if (!ok)
        show_library_error();
    else
        clear_message();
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

// The page after `after`, its first row the `top`-th patch found.
void scroll_to(LibraryId after, long top, int cursor) {
    browse.top = std::max(0L, top);
    browse.cursor = cursor;
    show_page(fetch_after(after));
}

// The page that ends `n` patches earlier, or the first page.
void scroll_back(int n, int cursor) {
    if (browse.like > 0) return scroll_to(0, browse.top - n, cursor);
    std::vector<LibraryEntry> before;
    if (!fetch_before(n, before)) return show_page(false);
    if (before.empty()) return;
    const long top = int(before.size()) < n ? 0 : browse.top - n;
    scroll_to(before.front().id - 1, top, cursor);
}

bool at_start() {
    return browse.top == 0;
}

void down() {
    if (browse.cursor + 1 < int(browse.rows.size()))
        move_cursor(browse.cursor + 1);
    else if (browse.more)
        scroll_to(browse.rows.front().id, browse.top + 1, browse.cursor);
}

void up() {
    if (browse.cursor > 0)
        move_cursor(browse.cursor - 1);
    else if (!at_start() && !browse.rows.empty())
        scroll_back(1, 0);
}

void page_down() {
    if (browse.more)
        scroll_to(browse.rows.back().id, browse.top + ROWS, browse.cursor);
    else if (!browse.rows.empty())
        move_cursor(int(browse.rows.size()) - 1);
}

void page_up() {
    if (!at_start() && !browse.rows.empty())
        scroll_back(ROWS, browse.cursor);
    else if (!browse.rows.empty())
        move_cursor(0);
}

void home() {
    if (!at_start())
        scroll_to(0, 0, 0);
    else if (!browse.rows.empty())
        move_cursor(0);
}

// The words changed: the patches found for them, from the first.
void refind() {
    scroll_to(0, 0, 0);
}

// F5: the patches like the one under the cursor, nearest first, with their
// distance; in that list, all the patches again in their order, from the
// one under the cursor.
void like() {
    const LibraryEntry* p = chosen_row();
    if (!p && browse.like == 0) return;
    const LibraryId id = p ? p->id : 1; // none found like it: all from the first
    browse.rows.clear();
    browse.cursor = 0;
    browse.top = 0;
    if (browse.like == 0) {
        browse.like = id;
        show_page(fetch_after(0));
    } else {
        browse.like = 0;
        bool ok = fetch_after(id - 1);
        // Its place among the patches found is not counted; only whether it is the first.
        std::vector<LibraryEntry> before;
        if (ok && !browse.rows.empty() &&
            library_find(LibraryPage{browse.words, 0, id, 1}, before) && !before.empty())
            browse.top = 1;
        show_page(ok);
    }
    draw_captions();
}

void favourite() {
    if (browse.rows.empty()) return;
    LibraryEntry& p = browse.rows[std::size_t(browse.cursor)];
    if (!library_favourite(p.id, !p.favourite)) return show_library_error();
    p.favourite = !p.favourite;
    draw_row(browse.cursor);
}

// The chosen patch into mdata as its patch dump, and its name (as much as
// the patch screen's eight characters hold) into patchname.
bool choose() {
    if (browse.rows.empty()) return false;
    LibraryEntry p;
    if (!library_get(browse.rows[std::size_t(browse.cursor)].id, p)) {
        show_library_error();
        return false;
    }
    frame_message(mdata, PATCH_DUMP, 0x00, 0x00, DUMP_END);
    std::memcpy(mdata + DUMP_SLIDERS, p.body, LIB_BODY_SIZE);
    mdata[DUMP_END] = SYSEX_END;
    set_patchname(p.name);
    return true;
}

// Shift+F9: the patch under the cursor becomes the second patch the patch
// screen's Shift+F9 / Shift+F10 morph toward.
void take_morph_target() {
    if (browse.rows.empty()) return;
    LibraryEntry p;
    if (!library_get(browse.rows[std::size_t(browse.cursor)].id, p)) return show_library_error();
    set_morph_target(p.body, p.name);
    show_message(
        ("Morph Target = " + p.name + "  (Shift+F9 / Shift+F10 on the patch screen)").c_str());
}

// Shift+F6: the patch under the cursor sent and heard; the screen stays.
void audition_cursor() {
    if (browse.rows.empty()) return;
    LibraryEntry p;
    if (!library_get(browse.rows[std::size_t(browse.cursor)].id, p)) return show_library_error();
    audition_body(p.body);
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

// The keys without a character: moving, the favourite mark, naming,
// tagging, the note, a bank's slot, the like patches, deleting.
void extended(int scan) {
    switch (scan) {
    case SCAN_DOWN:
        return down();
    case SCAN_UP:
        return up();
    case SCAN_PAGE_DOWN:
        return page_down();
    case SCAN_PAGE_UP:
        return page_up();
    case SCAN_HOME:
        return home();
    case SCAN_INSERT:
        return favourite();
    case SCAN_F10:
        return name_patch();
    case SCAN_F2:
        return tag_patch();
    case SCAN_F3:
        return note_patch();
    case SCAN_F4:
        return put_in_bank();
    case SCAN_F5:
        return like();
    case SCAN_DELETE:
        return delete_patch();
    case SCAN_SHIFT_F6:
        return audition_cursor();
    case SCAN_SHIFT_F9:
        return take_morph_target();
    default:
        return; // no meaning here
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
    bool words_changed = false; // typed, not looked up yet
    for (;;) {
        // Letters typed ahead are taken together: one look-up for the word.
        if (words_changed && !kbhit()) {
            refind();
            words_changed = false;
        }
        int ch = getch();
        audition_stop(); // any key, leaving too, ends the notes Shift+F6 struck
        if (words_changed && ch != KEY_BACKSPACE && !is_text(ch)) {
            refind();
            words_changed = false;
        }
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
            draw_words();
            words_changed = true;
        } else if (is_text(ch)) {
            if (int(browse.words.size()) >= WORDS_MAX) {
                beep();
                continue;
            }
            browse.words += char(ch);
            draw_words();
            words_changed = true;
        }
    }
    back_to_patch_screen();
    return 0;
}

} // namespace tw
