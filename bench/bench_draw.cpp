// The editor's own work for each parameter change, without a window and
// without waiting: every change is queued in the MIDI interface before the
// run, and the main loop's turn reads it (getmidi, with its 255 status reads
// that end the read) and draws it (take_message: the live-change cell, and for
// the four envelope sliders the envelope graph) on the EGA page. A sweep over
// all sixteen sliders, the values walking 0 .. 127 .. 0. Prints the time a
// change takes on the real clock, the read and the drawing apart. Then, for
// frames of as many changes as 16 ms hold at the wire rate (7) and at ten
// times it (71): what a present would send the window, the page pixels the
// drawing marked as changed against those that differ from the frame
// before, and in how many rectangles.
//
//   bench_draw [CHANGES]          (default 200000)
//
// The clock's figures move with the machine's load; the instruction counts
// do not: `valgrind --tool=callgrind build/bench_draw 20000`, then
// `callgrind_annotate` on its output, and divide by the changes.
#include "bench/bench_support.h"
#include "core/state.h"
#include "display/display.h"
#include "host/window/shown_page.h"
#include "mainloop/mainloop.h"
#include "midi/io401.h"
#include "midi/midi.h"
#include "pc/machine.h"
#include "pc/mpu401.h"
#include "pc/pc.h"
#include "tests/support/windowless_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// All the bytes there are, ready at once.
class QueuedTransport : public tw::MidiTransport {
  public:
    std::string name() const override { return "queued"; }
    bool receive(std::uint8_t& b) override {
        if (next_ == bytes.size()) return false;
        b = bytes[next_++];
        return true;
    }
    void send(const std::uint8_t*, std::size_t) override {}
    std::vector<std::uint8_t> bytes;

  private:
    std::size_t next_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    using namespace tw;
    using Clock = std::chrono::steady_clock;
    const long changes = argc > 1 ? std::max(16L, std::atol(argv[1])) : 200'000;

    WindowlessHost host;
    QueuedTransport wire;
    auto pc = std::make_unique<Pc>(host, PcDesc{&wire});
    int driver = 3, gmode = 1;
    initgraph(&driver, &gmode, "");
    setvisualpage(0);
    getpatch();
    adsr(data[REC_ATTACK], data[REC_DECAY], data[REC_SUSTAIN], data[REC_RELEASE]);
    putcmd(MPU_UART);
    for (long i = 0; i < changes; ++i) {
        const auto msg = bench::slider_change(i);
        wire.bytes.insert(wire.bytes.end(), msg.begin(), msg.end());
    }
    // The first byte after UART mode ends initmpu's wait in the program; here
    // the interface has it straight away.
    Clock::duration reading{}, drawing{};
    long read = 0;
    const std::uint64_t reads0 = pc->mpu.status_reads;
    for (long k = 0; k < changes; ++k) {
        const auto t0 = Clock::now();
        if (getmidi() <= 0 || mdata[0] != 0xF0) break;
        const auto t1 = Clock::now();
        take_message();
        const auto t2 = Clock::now();
        reading += t1 - t0;
        drawing += t2 - t1;
        ++read;
    }
    const double us = 1e-3;
    auto ns_each = [&](Clock::duration d) {
        return double(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count()) /
               double(read);
    };
    std::printf("parameter changes over all sixteen sliders: %ld of %ld read and drawn\n", read,
                changes);
    std::printf("a change: %.2f us (reading %.2f us, drawing %.2f us); status reads a change: "
                "%.0f\n",
                (ns_each(reading) + ns_each(drawing)) * us, ns_each(reading) * us,
                ns_each(drawing) * us, double(pc->mpu.status_reads - reads0) / double(read));
    for (const long per_frame : {7L, 71L}) {
        ShownPage shown;
        shown.take_all(pc->ega, 0);
        bool whole = false;
        pc->ega.take_damage(0, whole);
        long frames = 0, rects = 0;
        double marked = 0, differing = 0;
        std::vector<EgaRect> pieces;
        for (long k = 0; k < changes / 4; ++k) {
            const auto msg = bench::slider_change(k);
            std::copy(msg.begin(), msg.end(), mdata);
            take_message();
            if ((k + 1) % per_frame) continue;
            const EgaDamage d = pc->ega.take_damage(0, whole);
            pieces.clear();
            for (int i = 0; i < d.count; ++i) {
                marked += double(d.rect[i].x1 - d.rect[i].x0) * (d.rect[i].y1 - d.rect[i].y0);
                shown.take_changes(pc->ega, 0, d.rect[i], pieces);
            }
            for (const EgaRect& r : pieces)
                differing += double(r.x1 - r.x0) * (r.y1 - r.y0);
            rects += long(pieces.size());
            ++frames;
        }
        std::printf("frames of %ld changes: %.0f page pixels marked, %.0f to send in %.1f "
                    "rectangles a frame\n",
                    per_frame, marked / double(frames), differing / double(frames),
                    double(rects) / double(frames));
    }
    pc.reset();
    return read == changes ? 0 : 1;
}
