// Channel and receive-mode indicators, the random patch, the printed listing.
#pragma once

namespace tw {

void chchannel(int pm); // 1 up, 0 down, other: redraw only
void mode(int chk);     // 0 toggle receive mode, 1 redraw (leaves it on)
void ranpatch();        // F8: a random patch dump in mdata
int printpatch();       // F7: 1 printed, 0 cancelled
bool listpatch();       // the 27-line listing of data and patchname on the printer stream; true when taken

} // namespace tw
