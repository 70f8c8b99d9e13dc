#include "platform/speaker.h"

#include "platform/host.h"

namespace tw {

void sound(unsigned hz) { host().tone(hz); }
void delay(unsigned ms) { host().sleep_ms(ms); }
void nosound() { host().tone(0); }

} // namespace tw
