/*
 * Each call finds the bound PC afresh and drives its speaker's host; silence is tone 0.
 */
#include "pc/speaker.h"

#include "pc/host.h"
#include "pc/machine.h"

namespace tw {

void sound(unsigned hz) {
    bound_pc("speaker").speaker.host.tone(hz);
}
void delay(unsigned ms) {
    bound_pc("speaker").speaker.host.sleep_ms(ms);
}
void nosound() {
    bound_pc("speaker").speaker.host.tone(0);
}

} // namespace tw
