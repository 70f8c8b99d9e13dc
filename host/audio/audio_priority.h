// The priority a sound output's thread should have: a buffer late by a few
// milliseconds is heard as a click, so the thread that fills it runs before
// every ordinary thread of the machine where the system allows it.
#pragma once

namespace tw {

// Whether the calling process may make one of its threads real-time itself
// (root, CAP_SYS_NICE, or a real-time priority limit above zero, as a
// member of the "audio" group has).
bool may_make_realtime();

// Makes the calling thread real-time (first in, first out, at a modest
// priority below JACK's and PipeWire's own threads) where the system allows
// it; elsewhere it stays as it is, and nothing is said. One system call: no
// lock, no allocation, so that the output's own thread can call it.
void make_this_thread_realtime();

} // namespace tw
