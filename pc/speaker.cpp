#include "pc/speaker.h"

#include "pc/host.h"
#include "pc/machine.h"

namespace tw {

namespace {
Host& on_host() { return pc_host("speaker"); }
} // namespace


void sound(unsigned hz) { on_host().tone(hz); }
void delay(unsigned ms) { on_host().sleep_ms(ms); }
void nosound() { on_host().tone(0); }

} // namespace tw
