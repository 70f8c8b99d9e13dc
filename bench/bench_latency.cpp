// Latency of a parameter change: from the message's last byte reaching the
// MPU-401 (a transport thread queues it and wakes the host, as the real
// transports do) to the main loop having drawn it in the live-change column.
// Real clock, real drawing code; prints median, p99 and worst case.
#include "bench/bench_support.h"
#include "core/state.h"
#include "display/display.h"
#include "mainloop/mainloop.h"
#include "midi/io401.h"
#include "midi/midi.h"
#include "pc/machine.h"
#include "pc/mpu401.h"
#include "pc/pc.h"
#include "tests/support/windowless_host.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t real_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
        .count();
}

// Bytes queued by a thread of its own, as a raw device or RtMidi delivers them.
class ThreadTransport : public tw::MidiTransport {
  public:
    explicit ThreadTransport(tw::Host& host) : host_(host) {}
    std::string name() const override { return "bench"; }
    bool receive(std::uint8_t& b) override {
        std::lock_guard<std::mutex> l(m_);
        if (q_.empty()) return false;
        b = q_.front();
        q_.pop_front();
        return true;
    }
    void send(const std::uint8_t*, std::size_t) override {}
    void push(std::uint8_t b) {
        {
            std::lock_guard<std::mutex> l(m_);
            q_.push_back(b);
        }
        host_.wake();
    }

  private:
    tw::Host& host_;
    std::mutex m_;
    std::deque<std::uint8_t> q_;
};

} // namespace

int main() {
    using namespace tw;
    constexpr int changes = 2000;
    constexpr auto wire_byte = std::chrono::microseconds(320);

    WindowlessHost bench_host;
    ThreadTransport wire(bench_host);
    auto pc = std::make_unique<Pc>(bench_host, PcDesc{&wire});
    int driver = 3, gmode = 1;
    initgraph(&driver, &gmode, "");
    setvisualpage(0);
    getpatch();
    putcmd(MPU_UART);

    std::vector<std::int64_t> last_byte(changes), drawn(changes);
    std::atomic<int> handled{0};
    std::thread feeder([&] {
        for (int k = 0; k < changes; ++k) {
            const std::uint8_t msg[] = {
                0xF0, 0x41, 0x32, 0x00, std::uint8_t(k % 16), std::uint8_t(k % 128), 0xF7};
            for (int b = 0; b < 6; ++b) {
                wire.push(msg[b]);
                std::this_thread::sleep_for(wire_byte);
            }
            last_byte[k] = real_us();
            wire.push(msg[6]);
            while (handled.load() <= k)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    for (int k = 0; k < changes; ++k) {
        for (;;) { // the main loop's wait
            if (getmidi() > 0 && mdata[0] == 0xF0) break;
            if (kbhit()) break;
        }
        take_message();
        drawn[k] = real_us();
        handled.store(k + 1);
    }
    feeder.join();

    std::vector<double> lat(changes);
    for (int k = 0; k < changes; ++k)
        lat[k] = double(drawn[k] - last_byte[k]);
    const bench::Spread us = bench::spread(lat);
    std::printf("parameter changes: %d (last byte to drawn, real clock)\n", changes);
    std::printf("median: %lld us\np99:    %lld us\nmax:    %lld us\n",
                static_cast<long long>(us.median), static_cast<long long>(us.p99),
                static_cast<long long>(us.largest));
    std::printf("status reads per change: %.0f, host waits per change: %.1f\n",
                double(pc->mpu.status_reads) / changes, double(pc->mpu.sleeps) / changes);
    pc.reset();
    return us.median < 1000 ? 0 : 1;
}
