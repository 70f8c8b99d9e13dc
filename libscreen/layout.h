// Where the library screen draws on page 1: its captions and key lines in
// the patch screen's light red, rows of patches in its light cyan, the cursor
// row black on light green as a live-change cell, the message line and its
// prompt as the patch screen has them (light red caption, cyan field).
#pragma once

#include "pc/pc.h"

namespace tw::libview {

inline constexpr int PAGE = 1; // the page of the listing, which clears it first too

// The header: the words typed, the library's id of the patch under the cursor.
inline constexpr int WORDS_CAPTION_X = 10, HEADER_Y = 0;
inline constexpr const char* WORDS_CAPTION = "Find Words = ";
inline constexpr int WORDS_X = 114; // right after the caption
inline constexpr int WORDS_MAX = 40;
inline constexpr int WORDS_RIGHT = WORDS_X + 8 * (WORDS_MAX + 1) - 1; // the words and "_"
inline constexpr int NUMBER_CAPTION_X = 456;
inline constexpr const char* NUMBER_CAPTION = "Patch No. = ";
inline constexpr int NUMBER_X = 552;

// The columns.
inline constexpr int CAPTION_Y = 20;
inline constexpr int MARK_X = 10; // "*": a favourite
inline constexpr int NAME_X = 26;
inline constexpr int NAME_CHARS = 40;
inline constexpr int TAGS_X = 362;
inline constexpr int TAGS_CHARS = 34;
inline constexpr int TAGS_CHARS_LIKE = 28; // beside the distance, right-aligned at the row's end
inline constexpr int DISTANCE_X = 602;
inline constexpr const char* DISTANCE_CAPTION = "Dist";

// The rows: a page of them, 10 pixels apart; a row's bar spans y - 1 to y + 8.
inline constexpr int FIRST_ROW_Y = 30;
inline constexpr int ROW_STEP = 10;
inline constexpr int ROWS = 27;
inline constexpr int ROW_LEFT = 8, ROW_RIGHT = 633;

// The keys (three lines under the last row), and the message line below them.
inline constexpr int KEYS_X = 10, KEYS_Y0 = 301, KEYS_Y = 310, KEYS_Y2 = 320;
inline constexpr int MESSAGE_L = 0, MESSAGE_T = 335, MESSAGE_R = 639, MESSAGE_B = 348;
inline constexpr int MESSAGE_X = 10, MESSAGE_Y = 340;
inline constexpr int MESSAGE_CHARS = 78;
inline constexpr const char* MADE_CAPTION = "Made From: "; // on the message line

inline constexpr int text_color = color::light_cyan;
inline constexpr int caption_color = color::light_red;
inline constexpr int cursor_color = color::light_green;
inline constexpr int mark_color = color::white;
inline constexpr int message_color = color::cyan;
inline constexpr int notice_color = color::light_green; // "No Patches Found", as the listing's

inline constexpr int row_y(int k) {
    return FIRST_ROW_Y + ROW_STEP * k;
}

} // namespace tw::libview
