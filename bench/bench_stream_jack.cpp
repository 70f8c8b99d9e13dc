// A burst of parameter changes at ten times the wire rate (4460 a second)
// for ten seconds, through a virtual port pair on JACK, to the editor's read
// and message handling. Every change must be handled, in order. Without a
// JACK server it says so and measures nothing.
#include "bench/bench_stream.h"
#include "host/midi/jack/jack_server.h"
#include "host/midi/jack/jack_transport.h"
#include "host/midi/open/midi_open.h"
#include "sim/sim_transport.h"

#include <chrono>
#include <cstdio>
#include <thread>

int main() {
    if (!tw::jack_server_running()) {
        std::printf("bench_stream_jack: no JACK server runs; start one with "
                    "jackd -r -d dummy -r 48000 -p 1024\n");
        return 0;
    }
    const long expected = 44600; // ten seconds at 4460 a second
    const auto gap = std::chrono::nanoseconds(1'000'000'000 / 4460);
    std::string error, notice;
    auto synth = tw::JackTransport::open(
        nullptr, tw::PortDesc{"", "", "virtual", tw::MidiDirection::Both, "STREAMSYNTH", [] {}},
        error);
    if (!synth) {
        std::fprintf(stderr, "bench_stream_jack: %s\n", error.c_str());
        return 2;
    }
    tw::WindowlessHost real;
    auto editor_port = tw::open_midi(real, "STREAMSYNTH", "", error, notice, tw::open_simulation);
    if (!editor_port) {
        std::fprintf(stderr, "bench_stream_jack: %s\n", error.c_str());
        return 2;
    }
    std::thread sender;
    tw::bench::StreamResult r = tw::bench::run_stream(real, *editor_port, expected, [&] {
        sender = std::thread([&] {
            auto t = std::chrono::steady_clock::now();
            for (long k = 0; k < expected; ++k) {
                std::uint8_t m[7] = {0xF0, 0x41, 0x32, 0x00, 0x05, std::uint8_t(k % 128), 0xF7};
                synth->send(m, sizeof m);
                t += gap;
                std::this_thread::sleep_until(t);
            }
        });
    });
    sender.join();
    int status = tw::bench::report("virtual port on JACK at ten times the wire rate", expected, r);
    editor_port.reset();
    synth.reset();
    return status;
}
