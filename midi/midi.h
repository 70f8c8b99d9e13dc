// The receive buffer reader and the patch send.
#pragma once

#include <cstdint>

namespace tw {

int getmidi();    // read one message's bytes into mdata from position 0; returns the count
void sendpatch(); // send the patch record as a Juno-106 patch send on `channel`
// The same for a patch's sixteen slider values and two switch bytes.
void send_patch_body(const std::uint8_t* body);
// Shift+F6: the patch sent (the record, or a patch's 18 bytes), then its
// notes struck on `channel`; the PC releases them after their hold.
void audition_record();
void audition_body(const std::uint8_t* body);

} // namespace tw
