// What the library screen shows: the words typed, the page of patches found
// for them, and the cursor. It lasts the run, so that the screen opens again
// where it was left.
#pragma once

#include "pc/pc.h"

#include <string>
#include <vector>

namespace tw {

// Pages are fetched by the ids they border on (the patches after the last
// one shown, or just before the first), never by counting from the start.
struct Browse {
    std::string words;              // typed, in the PC's character set
    long top = 0;                   // the place among the patches found of the first row
    int cursor = 0;                 // the row of the cursor, 0 .. rows.size() - 1
    std::vector<LibraryEntry> rows; // the page shown, at most libview::ROWS
    bool more = false;              // patches are found after the page
    bool failed = false;            // the last look-up failed; the message line says why
    LibraryId like = 0; // > 0: the patches like this one, nearest first, from the top-th
    std::string bank;   // the bank a patch was last put into (F4), in the PC's set
    int next_slot = 0;  // the slot after the one it went into
};

extern Browse browse;

// The page from its first row again (the first patch when none is shown),
// the cursor kept on it. False when the library failed (browse.rows is then
// empty).
bool fetch_page();

// `name` into patchname as the patch screen's eight characters hold it.
void set_patchname(const std::string& name);

// The row under the cursor, or nullptr when the page is empty.
LibraryEntry* chosen_row();

// The keys that change the chosen patch (libscreen/actions.cpp).
void tag_patch();    // F2
void note_patch();   // F3
void put_in_bank();  // F4
void delete_patch(); // Del
void name_patch();   // F10

// Drawing on the library page (page 1, the active page).
void draw_library_screen(); // all of it, from a cleared page
void draw_captions();
void draw_words();
void draw_number();
void draw_row(int k);
void draw_rows();
void show_message(const char* text); // on the message line, cut to fit
void clear_message();
void show_library_error(); // "Library Error: " and why

} // namespace tw
