#include "edit/parameter_change.h"

#include "core/state.h"
#include "display/display.h"
#include "midi/messages.h"

namespace tw {

namespace {
constexpr int LAST_SLIDER = SLIDER_COUNT - 1; // parameter numbers 0x00..0x0F are the sliders
} // namespace

void takechange(int pp, std::uint8_t value) {
    if (pp == PARAM_SW1)
        decode_sw1(value);
    else if (pp == PARAM_SW2)
        decode_sw2(value);
    else if (pp <= LAST_SLIDER)
        data[REC_SLIDERS + pp] = value;
    // Numbers above 0x11 have no field: storing them would overwrite the
    // decoded or raw switch bytes (which are sent and saved) or run past
    // the record. Their value is ignored; changepatch draws nothing for them.
    changepatch(pp + 1);
}

} // namespace tw
