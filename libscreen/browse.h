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
};

extern Browse browse;

// The page from its first row again (the first patch when none is shown),
// the cursor kept on it. False when the library failed (browse.rows is then
// empty).
bool fetch_page();

// Drawing on the library page (page 1, the active page).
void draw_library_screen(); // all of it, from a cleared page
void draw_words();
void draw_number();
void draw_row(int k);
void draw_rows();
void show_message(const char* text); // on the message line, cut to fit
void clear_message();
void show_library_error();           // "Library Error: " and why

} // namespace tw
