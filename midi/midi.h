// The receive buffer reader and the patch send.
#pragma once

namespace tw {

int getmidi();    // read one message's bytes into mdata from position 0; returns the count
void sendpatch(); // send the patch record as a Juno-106 patch send on `channel`

} // namespace tw
