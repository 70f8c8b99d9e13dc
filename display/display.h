// Graphics start-up, the intro screen, the patch screen, the live-change
// column and the envelope graph.
#pragma once

namespace tw {

void setup();                          // start graphics, show the intro, wait for a key
void intro();                          // the intro screen on page 1
void getpatch();                       // full redraw of the patch screen on page 0
void name_field();                     // the patch name line of the active page, from patchname
void changepatch(int patch);           // one cell (or switch group) of the live-change column
void adsr(int a, int d, int s, int r); // the envelope graph

// The marks of editing from the keyboard: a marker left of the chosen
// parameter row, and beside the patch name which patch is sounding. Nothing
// is drawn until the first editing key; from then on a full redraw
// (getpatch) draws them again.
enum class Sounding { unedited, edited, original };
struct EditMarks {
    bool shown = false; // an editing key has been pressed
    int row = 0;        // 0..23: the parameter row chosen, top to bottom
    Sounding sounding = Sounding::unedited;
};
extern EditMarks editmarks;

void marks_reset();                // nothing shown (tests)
void showmarker(int row);          // the marker at this row; the marks appear
void showsounding(Sounding which); // the words beside the name
void redrawmarks();                // both again, if they have appeared

} // namespace tw
