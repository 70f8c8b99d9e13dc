// Comparing: the patch as it was last received, loaded or made at random is
// shown and sent, then the edited one again. While the edited one is shown,
// its value column holds the base patch and the live-change column the
// entries that differ from it, as they would after the same changes from
// the synthesizer's sliders.
#include "edit/editing.h"

#include "core/state.h"
#include "display/display.h"
#include "edit/send.h"
#include "midi/messages.h"
#include "pc/pc.h"

namespace tw {

namespace {

constexpr int SW1_ENTRY = PARAM_SW1 + 1, SW2_ENTRY = PARAM_SW2 + 1; // changepatch's switch groups

// The whole screen from the record, under the name already shown.
void redraw_base() {
    std::memcpy(data, editing.base, sizeof data);
    fr = 1;
    setvisualpage(0);
    getpatch();
}

void redraw_envelope() {
    adsr(data[REC_ATTACK], data[REC_DECAY], data[REC_SUSTAIN], data[REC_RELEASE]);
}

} // namespace

void compareon() {
    std::memcpy(editing.edited, data, sizeof data);
    editmarks.sounding = Sounding::original;
    redraw_base();
    redraw_envelope();
    editing.comparing = true;
    sendwhole();
}

void compareoff() {
    editmarks.sounding = editing.history.done > 0 ? Sounding::edited : Sounding::unedited;
    redraw_base();
    std::memcpy(data, editing.edited, sizeof data);
    for (int k = REC_SLIDERS; k < REC_SLIDERS + SLIDER_COUNT; ++k)
        if (data[k] != editing.base[k]) changepatch(k);
    if (data[REC_SW1] != editing.base[REC_SW1]) changepatch(SW1_ENTRY);
    if (data[REC_SW2] != editing.base[REC_SW2]) changepatch(SW2_ENTRY);
    redraw_envelope();
    editing.comparing = false;
    sendwhole();
}

} // namespace tw
