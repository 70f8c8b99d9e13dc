// Comparing: the patch as it was last received, loaded or made at random is
// shown and sent, then the edited one again. While the edited one is shown,
// its value column holds the base patch and the live-change column the
// entries that differ from it, as they would after the same changes from
// the synthesizer's sliders.
#include "edit/editing.h"

#include "core/state.h"
#include "display/display.h"
#include "edit/rows.h"
#include "edit/send.h"
#include "platform/pc.h"

namespace tw {

namespace {

constexpr int SW1_ENTRY = 17, SW2_ENTRY = 18; // changepatch's entries of the switch groups

// The whole screen from the record, under the name already shown.
void redraw_base() {
    std::memcpy(data, editing.base, sizeof data);
    fr = 1;
    setvisualpage(0);
    getpatch();
}

} // namespace

void compareon() {
    std::memcpy(editing.edited, data, sizeof data);
    editmarks.sounding = Sounding::original;
    redraw_base();
    adsr(data[12], data[13], data[14], data[15]);
    editing.comparing = true;
    sendwhole();
}

void compareoff() {
    editmarks.sounding = editing.history.done > 0 ? Sounding::edited : Sounding::unedited;
    redraw_base();
    std::memcpy(data, editing.edited, sizeof data);
    for (int k = 1; k <= 16; ++k)
        if (data[k] != editing.base[k]) changepatch(k);
    if (data[RAW_SW1] != editing.base[RAW_SW1]) changepatch(SW1_ENTRY);
    if (data[RAW_SW2] != editing.base[RAW_SW2]) changepatch(SW2_ENTRY);
    adsr(data[12], data[13], data[14], data[15]);
    editing.comparing = false;
    sendwhole();
}

} // namespace tw
