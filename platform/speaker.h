// The PC speaker.
#pragma once

namespace tw {

class Host;

void speaker_connect_host(Host* host); // the host that sounds the tone (power-on)

void sound(unsigned hz);
void delay(unsigned ms);
void nosound();

} // namespace tw
