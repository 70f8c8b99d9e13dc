// Channel and receive-mode indicators, the random patch, the printed listing.
#pragma once

#include <array>
#include <string>

namespace tw {

void chchannel(int pm); // 1 up, 0 down, other: redraw only
void mode(int chk);     // 0 toggle receive mode, 1 redraw (leaves it on)
void ranpatch();        // F8: a random patch dump in mdata
int printpatch();       // F7: 1 printed, 0 cancelled
bool listpatch(); // the 27-line listing of data and patchname on the printer stream; true when
                  // taken

// One line of the listing below its name line, printed as " ", the label
// padded to ten, "= ", the gap, the value and the end: " LFO Rate  = 30\n".
struct ListingRow {
    const char* label; // "LFO Rate"
    const char* gap;   // before the value: "" ("  " before ENV's sign)
    std::string value; // "30", "OFF", "-"
    const char* end;   // "\n"; " \n" after MAN, and a form feed after LFO, which ejects the page
};
constexpr int LISTING_ROWS = 24; // the sixteen sliders, then the eight switch settings
std::array<ListingRow, LISTING_ROWS> listing_rows(); // of the patch record, data

} // namespace tw
