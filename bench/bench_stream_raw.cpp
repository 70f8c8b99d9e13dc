// A parameter-change sweep at the wire rate (446 changes a second) for ten
// seconds, from junosim on a pseudo-terminal through raw: to the editor's
// read and message handling. Every change must be handled, in order.
#include "bench/bench_stream.h"
#include "bench/bench_support.h"
#include "host/midi/raw/raw_transport.h"

#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

using tw::bench::beside_me;

int main() {
    constexpr int sweeps = 35; // 35 x 128 changes of 7 bytes at 320 us: 10.0 s
    const long expected = sweeps * 128L;
    std::string cmd = beside_me("junosim") + " --pty";
    int to[2], from[2];
    if (pipe(to) != 0 || pipe(from) != 0) return 2;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(to[0], 0);
        dup2(from[1], 1);
        close(to[1]);
        close(from[0]);
        execl(beside_me("junosim").c_str(), "junosim", "--pty", nullptr);
        _exit(127);
    }
    close(to[0]);
    close(from[1]);
    FILE* out = fdopen(from[0], "r");
    char path[256] = {};
    if (!out || !fgets(path, sizeof path, out)) {
        std::fprintf(stderr, "bench_stream_raw: junosim did not start (%s)\n", cmd.c_str());
        return 2;
    }
    std::string pty(path);
    pty.erase(pty.find_last_not_of('\n') + 1);
    std::string error, notice;
    tw::WindowlessHost real;
    auto line = tw::RawTransport::open(&real, pty, tw::MidiDirection::Both, error, notice);
    if (!line) {
        std::fprintf(stderr, "bench_stream_raw: %s\n", error.c_str());
        return 2;
    }
    tw::bench::StreamResult r = tw::bench::run_stream(real, *line, expected, [&] {
        std::string cmds = "pace on\n";
        for (int k = 0; k < sweeps; ++k)
            cmds += "sweep 6 0 127\n";
        if (write(to[1], cmds.data(), cmds.size()) != ssize_t(cmds.size())) return;
    });
    close(to[1]); // junosim ends at the end of its input
    line.reset();
    int status = tw::bench::report("raw: pseudo-terminal at the wire rate", expected, r);
    fclose(out);
    return status;
}
