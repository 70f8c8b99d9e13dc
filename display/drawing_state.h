// The drawing colour and fill, kept across drawing that is not the PC
// program's own: the program's routines rely on the settings that the others
// leave behind for one another.
#pragma once

#include "pc/pc.h"

namespace tw {

// Puts the drawing colour and fill back as they were when it was made.
class KeepDrawingState {
  public:
    KeepDrawingState() : color_(getcolor()) { getfillsettings(&fill_); }
    ~KeepDrawingState() {
        setcolor(color_);
        setfillstyle(fill_.pattern, fill_.color);
    }
    KeepDrawingState(const KeepDrawingState&) = delete;
    KeepDrawingState& operator=(const KeepDrawingState&) = delete;

  private:
    int color_;
    fillsettingstype fill_{};
};

} // namespace tw
