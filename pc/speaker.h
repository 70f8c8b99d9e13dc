// The PC speaker: its tone and the delay, on the host's sound and clock.
#pragma once

namespace tw {

class Host;

struct Speaker {
    explicit Speaker(Host& host) : host(host) {}
    Host& host;
};

// The PC program's names, on the speaker of the PC switched on.
void sound(unsigned hz);
void delay(unsigned ms);
void nosound();

} // namespace tw
