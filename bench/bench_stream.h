// The editor's side of the stream benchmarks: the MPU-401 in front of a real
// transport, on the real clock, and the editor's own read and message
// handling (getmidi, then take_message, as each turn of its loop does) over
// a sweep of VCF cutoff changes (parameter 0x05). Counts the changes
// handled, those out of order or lost, and the value left in the record.
#pragma once

#include "core/state.h"
#include "display/display.h"
#include "mainloop/mainloop.h"
#include "midi/io401.h"
#include "midi/midi.h"
#include "pc/machine.h"
#include "pc/mpu401.h"
#include "pc/pc.h"
#include "tests/support/windowless_host.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

namespace tw::bench {

struct StreamResult {
    long handled = 0;     // parameter changes taken into the record
    long out_of_step = 0; // changes whose value was not the next of the sweep
    int last_value = -1;  // VCF cutoff in the record at the end
    double seconds = 0;   // from the first change to the last
    double cpu_seconds = 0;
    bool timed_out = false;
};

inline double cpu_now() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// `start` begins the stream (a sweep 0..127 repeated); `expected` changes.
// `t` was opened on `real`.
inline StreamResult run_stream(WindowlessHost& real, MidiTransport& t, long expected,
                               const std::function<void()>& start) {
    auto pc = std::make_unique<Pc>(real, PcDesc{&t});
    state_reset();
    initmpu();
    setvisualpage(0);
    getpatch();
    StreamResult r;
    start();
    double cpu0 = cpu_now();
    auto t0 = std::chrono::steady_clock::now();
    int next = 0;
    bool first = true;
    real.give_up_at_us = -1;
    try {
        while (r.handled < expected) {
            // A quiet line for 3 s ends the run: the rest was lost.
            real.give_up_at_us = real.now_us() + 3'000'000;
            if (getmidi() > 0 && mdata[0] == 0xF0 && mdata[2] == 0x32 && mdata[4] == 0x05) {
                if (first) {
                    t0 = std::chrono::steady_clock::now();
                    cpu0 = cpu_now();
                    first = false;
                }
                if (mdata[5] != next) ++r.out_of_step;
                next = (mdata[5] + 1) % 128;
                take_message();
                ++r.handled;
            }
        }
    } catch (const WindowlessTimeout&) {
        r.timed_out = true;
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.cpu_seconds = cpu_now() - cpu0;
    r.last_value = data[6];
    pc.reset();
    return r;
}

inline int report(const char* name, long expected, const StreamResult& r) {
    std::printf("%s: %ld of %ld changes handled (%ld out of step%s) in %.2f s = %.0f a second, "
                "CPU %.3f s; VCF cutoff at the end %d\n",
                name, r.handled, expected, r.out_of_step, r.timed_out ? ", line went quiet" : "",
                r.seconds, r.seconds > 0 ? double(r.handled) / r.seconds : 0.0, r.cpu_seconds,
                r.last_value);
    return r.handled == expected && r.out_of_step == 0 ? 0 : 1;
}

} // namespace tw::bench
