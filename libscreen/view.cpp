// The library screen's drawing: each part in a place of its own, so that a
// key redraws only what it changed (the two rows the cursor left and
// reached, the words, the number, or the page of rows).
#include "libscreen/browse.h"
#include "libscreen/layout.h"

#include <string>

namespace tw {

using namespace libview;

namespace {

// `text` cut to `chars` characters; a longer one ends in '~' at the last,
// as DOS shows a name too long for its listing.
std::string cut(const std::string& text, int chars) {
    if (int(text.size()) <= chars) return text;
    return text.substr(0, std::size_t(chars - 1)) + "~";
}

void text(int x, int y, const std::string& s, int colour) {
    setcolor(colour);
    outtextxy(x, y, s.c_str());
}

} // namespace

void draw_captions() {
    text(WORDS_CAPTION_X, HEADER_Y, WORDS_CAPTION, caption_color);
    text(NUMBER_CAPTION_X, HEADER_Y, NUMBER_CAPTION, caption_color);
    setfillstyle(color::solid_fill, color::black);
    bar(ROW_LEFT, CAPTION_Y, ROW_RIGHT, CAPTION_Y + 7);
    if (browse.like > 0) {
        text(NAME_X, CAPTION_Y,
             "Name - Like Patch " + std::to_string(browse.like) + ", Nearest First", caption_color);
        text(DISTANCE_X, CAPTION_Y, DISTANCE_CAPTION, caption_color);
    } else {
        text(NAME_X, CAPTION_Y, "Name", caption_color);
    }
    text(TAGS_X, CAPTION_Y, "Tags", caption_color);
    text(KEYS_X, KEYS_Y0, "F2 - TAG   F3 - NOTE   F4 - INTO BANK   F5 - LIKE / ALL   DEL - DELETE",
         caption_color);
    text(KEYS_X, KEYS_Y, "ENTER - SHOW AND SEND   F10 - NAME   INS - FAVOURITE   ESC - BACK",
         caption_color);
    text(KEYS_X, KEYS_Y2,
         "TYPE WORDS TO FIND   CURSOR KEYS, PGUP, PGDN, HOME - MOVE  SHIFT+F9 - MORPH TO",
         caption_color);
}

void draw_words() {
    setfillstyle(color::solid_fill, color::black);
    bar(WORDS_X, HEADER_Y, WORDS_RIGHT, HEADER_Y + 9);
    text(WORDS_X, HEADER_Y, browse.words + "_", color::white);
}

namespace {

bool made_shown = false; // the message line says what the cursor's patch was made from

// On the message line, for a patch made from others: "Made From: variation
// of Brass 1"; taken away again on a patch that was not, unless the line
// says something else by then.
void draw_made() {
    const std::string made =
        browse.rows.empty() ? std::string() : browse.rows[std::size_t(browse.cursor)].made;
    if (made.empty()) {
        if (made_shown) clear_message();
        return;
    }
    if (browse.failed) return; // the line says why
    show_message((std::string(MADE_CAPTION) + made).c_str());
    made_shown = true;
}

} // namespace

// The number of the patch under the cursor, and what it was made from: both
// change with the cursor.
void draw_number() {
    setfillstyle(color::solid_fill, color::black);
    bar(NUMBER_X, HEADER_Y, Ega::width - 1, HEADER_Y + 9);
    draw_made();
    if (browse.rows.empty()) return;
    // The library's id, as find prints it and bank put and lib:ID take it.
    text(NUMBER_X, HEADER_Y, std::to_string(browse.rows[std::size_t(browse.cursor)].id),
         color::white);
}

void draw_row(int k) {
    const int y = row_y(k);
    const bool at_cursor = k == browse.cursor && k < int(browse.rows.size());
    setfillstyle(color::solid_fill, at_cursor ? cursor_color : color::black);
    bar(ROW_LEFT, y - 1, ROW_RIGHT, y + ROW_STEP - 2);
    if (k >= int(browse.rows.size())) return;
    const LibraryEntry& p = browse.rows[std::size_t(k)];
    if (p.favourite) text(MARK_X, y, "*", at_cursor ? color::black : mark_color);
    const int colour = at_cursor ? color::black : text_color;
    text(NAME_X, y, cut(p.name, NAME_CHARS), colour);
    if (p.distance < 0) return text(TAGS_X, y, cut(p.tags, TAGS_CHARS), colour);
    text(TAGS_X, y, cut(p.tags, TAGS_CHARS_LIKE), colour);
    const std::string d = std::to_string(p.distance);
    text(ROW_RIGHT + 1 - 8 * int(d.size()), y, d, colour);
}

void draw_rows() {
    for (int k = 0; k < ROWS; ++k)
        draw_row(k);
    if (browse.rows.empty() && !browse.failed)
        text(NAME_X, FIRST_ROW_Y, "No Patches Found", notice_color);
}

void show_message(const char* what) {
    clear_message();
    made_shown = false;
    text(MESSAGE_X, MESSAGE_Y, cut(what, MESSAGE_CHARS), message_color);
}

void clear_message() {
    made_shown = false;
    setfillstyle(color::solid_fill, color::black);
    bar(MESSAGE_L, MESSAGE_T, MESSAGE_R, MESSAGE_B);
}

void show_library_error() {
    show_message((std::string("Library Error: ") + library_error()).c_str());
}

void draw_library_screen() {
    cleardevice();
    draw_captions();
    draw_words();
    draw_rows();
    draw_number();
    if (browse.failed) show_library_error();
}

} // namespace tw
