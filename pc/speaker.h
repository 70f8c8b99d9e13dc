// The PC speaker.
#pragma once

namespace tw {

class Host;


void sound(unsigned hz);
void delay(unsigned ms);
void nosound();

} // namespace tw
