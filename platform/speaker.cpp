/*
 * Passes the speaker calls on to the connected host, where a tone of 0 Hz means silence.
 */
#include "platform/speaker.h"

#include "platform/host.h"

namespace tw {

namespace {
Host* speaker_host = nullptr;
Host& on_host() { return device_host(speaker_host, "speaker"); }
} // namespace

void speaker_connect_host(Host* host) { speaker_host = host; }

void sound(unsigned hz) { on_host().tone(hz); }
void delay(unsigned ms) { on_host().sleep_ms(ms); }
void nosound() { on_host().tone(0); }

} // namespace tw
