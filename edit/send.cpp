#include "edit/send.h"

#include "core/state.h"
#include "midi/io401.h"
#include "midi/messages.h"
#include "midi/midi.h"
#include "pc/pc.h"

namespace tw {

namespace {

long line_free_ms = 0; // the editor's clock when the last message sent here has left the wire

// Waits until the message sent before has had its time on the wire, then
// books the time of this one. The clock counts whole milliseconds, so a
// message is booked from the end of the millisecond it starts in.
void pace(int bytes) {
    long now = millis();
    if (now < line_free_ms) {
        delay(unsigned(line_free_ms - now));
        now = millis();
    }
    line_free_ms = now + 1 + (bytes * WIRE_BYTE_US + 999) / 1000;
}

} // namespace

void sendchange(int pp, std::uint8_t value) {
    pace(CHANGE_LENGTH);
    putdata(SYSEX_START);
    putdata(ROLAND_ID);
    putdata(PARAMETER_CHANGE);
    putdata(static_cast<std::uint8_t>(channel - 1));
    putdata(static_cast<std::uint8_t>(pp));
    putdata(value);
    putdata(SYSEX_END);
}

void sendwhole() {
    pace(SEND_LENGTH);
    sendpatch();
}

void send_reset() {
    line_free_ms = 0;
}

} // namespace tw
