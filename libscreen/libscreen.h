// The library screen: the patches of the patch library on page 1, a page
// of rows at a time with a cursor, found by the words typed; Enter shows the
// chosen patch on the patch screen and sends it, F10 names it, Ins marks it
// a favourite, ESC goes back to the patch screen as it was.
#pragma once

namespace tw {

// Shift+F2. 1 when a patch was chosen: its dump waits in mdata and its name
// in patchname, for the main loop to take in as it does a loaded file. 0
// when the screen was left with ESC: page 0, the drawing state and every
// flag are as they were.
int libscreen();

void libscreen_reset(); // no words, the first patch (tests)

} // namespace tw
