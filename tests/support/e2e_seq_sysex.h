// Bytes sent on the ALSA sequencer as a device's driver hands them over: a
// System Exclusive event (which carries any bytes), from a port of one's
// own to its subscribers, at once rather than through a queue.
#pragma once

#include <alsa/asoundlib.h>

#include <cstddef>
#include <cstdint>

namespace tw::test {

// What snd_seq_event_output_direct returned: the bytes sent, or a negative
// error code (-EAGAIN while the receiver's pool is full).
inline int send_sysex_direct(snd_seq_t* seq, int port, const std::uint8_t* b, std::size_t n) {
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    snd_seq_ev_set_source(&ev, port);
    snd_seq_ev_set_subs(&ev);
    snd_seq_ev_set_direct(&ev);
    snd_seq_ev_set_sysex(&ev, unsigned(n), const_cast<std::uint8_t*>(b));
    return snd_seq_event_output_direct(seq, &ev);
}

} // namespace tw::test
