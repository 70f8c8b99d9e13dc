// The marks of editing from the keyboard on page 0: a yellow triangle in the
// free strip left of the parameter labels (x 0 to 9), and in the free space
// between the name field and the channel caption the words that say which
// patch the synthesizer is playing. Both keep the drawing colour and the fill
// that the other drawing routines leave behind for one another.
#include "display/display.h"
#include "display/drawing_state.h"
#include "pc/pc.h"

namespace tw {

EditMarks editmarks;

namespace {

constexpr int first_row_y = 10; // rows 10 pixels apart, as the patch screen draws them
constexpr int row_step = 10;
constexpr int rows = 24;
constexpr int strip_right = 8;          // the marker strip ends left of the labels at x 10
constexpr int tag_l = 304, tag_r = 396; // right of the name field, left of the channel caption
constexpr int tag_x = 308, tag_y = 0;

void draw_marker() {
    int y = first_row_y + row_step * editmarks.row;
    setfillstyle(color::solid_fill, color::black);
    bar(0, first_row_y, strip_right, first_row_y + row_step * rows - 1);
    int points[6] = {2, y, 7, y + 3, 2, y + 6};
    setcolor(color::yellow);
    setfillstyle(color::solid_fill, color::yellow);
    fillpoly(3, points);
}

void draw_sounding() {
    setfillstyle(color::solid_fill, color::black);
    bar(tag_l, tag_y, tag_r, tag_y + 9);
    setcolor(color::yellow);
    if (editmarks.sounding == Sounding::edited) outtextxy(tag_x, tag_y, "EDITED");
    if (editmarks.sounding == Sounding::original) outtextxy(tag_x, tag_y, "ORIGINAL");
}

} // namespace

void marks_reset() {
    editmarks = EditMarks{};
}

void showmarker(int row) {
    editmarks.shown = true;
    editmarks.row = row;
    redrawmarks();
}

void showsounding(Sounding which) {
    editmarks.sounding = which;
    if (!editmarks.shown) return;
    KeepDrawingState keep;
    draw_sounding();
}

void redrawmarks() {
    if (!editmarks.shown) return;
    KeepDrawingState keep;
    draw_marker();
    draw_sounding();
}

} // namespace tw
