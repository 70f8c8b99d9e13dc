// The save prompt: a name for the patch, shown in the name field once entered.
#include "library/library.h"

#include "core/state.h"
#include "display/display.h"
#include "library/name_prompt.h"
#include "pc/pc.h"

namespace tw {

namespace {
constexpr int NAME_ENTERED = 1, CANCELLED = 2;
} // namespace

int newname() {
    char tname[25];  // the typed name and its cursor mark
    char oldname[9]; // patchname as it was, restored on ESC
    std::strcpy(oldname, patchname);
    if (!name_prompt(save_prompt, tname, sizeof tname)) {
        std::strcpy(patchname, oldname);
        return CANCELLED;
    }
    bar(200, 235, 525, 248);
    setcolor(color::white);
    bar(220, 0, 400, 10);
    outtextxy(220, 0, tname);
    redrawmarks(); // the bar covered the words beside the name, when editing keys were used
    setcolor(color::cyan);
    return NAME_ENTERED;
}

} // namespace tw
