// Graphics start-up, the intro screen, the patch screen, the live-change
// column and the envelope graph.
#pragma once

namespace tw {

void setup();                          // start graphics, show the intro, wait for a key
void intro();                          // the intro screen on page 1
void getpatch();                       // full redraw of the patch screen on page 0
void changepatch(int patch);           // one cell (or switch group) of the live-change column
void adsr(int a, int d, int s, int r); // the envelope graph

} // namespace tw
