// What several benchmarks do alike: find the programs built beside them,
// start other programs, an X server of their own and pseudo-terminals in raw
// mode, build the slider sweep's parameter changes, and sum up a run's
// times (the median and the tail).
#pragma once

#include <poll.h>
#include <stdlib.h>
#include <sys/types.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <vector>

namespace tw::bench {

// A program of this build: its path in the benchmark's own directory.
inline std::string beside_me(const char* program) {
    char self[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, std::size_t(n)) : ".";
    return dir.substr(0, dir.rfind('/')) + "/" + program;
}

// Starts `argv` (found on PATH) with these descriptors as its standard
// input, output and error (-1 keeps the benchmark's) and `env` ("NAME=value")
// added to its environment. Its process id.
inline pid_t spawn(const std::vector<std::string>& argv, int in, int out, int err,
                   const std::vector<std::string>& env = {}) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (in >= 0) dup2(in, 0);
    if (out >= 0) dup2(out, 1);
    if (err >= 0) dup2(err, 2);
    for (const std::string& e : env)
        putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// An X server of the benchmark's own that takes a free display itself
// (-displayfd); `args` follow, its output goes to `log`. Its process id, and
// its display (":N") once it has named it within ten seconds, else "".
inline pid_t start_xvfb(const std::vector<std::string>& args, int log, std::string& display) {
    display.clear();
    int named[2];
    if (pipe(named) != 0) return -1;
    std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(named[1])};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t xvfb = spawn(argv, -1, log, log);
    close(named[1]);
    char num[32] = {};
    pollfd pf{named[0], POLLIN, 0};
    if (poll(&pf, 1, 10'000) > 0 && read(named[0], num, sizeof num - 1) > 0)
        display = ":" + std::to_string(std::atoi(num));
    close(named[0]);
    return xvfb;
}

// A pseudo-terminal in raw mode: the master the stream is written to, the
// slave's path for the reader. The slave stays open here, so that a reader
// that closes and reopens it finds the same line.
struct Pty {
    int master = -1, slave = -1;
    std::string path;
    bool open() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
        path = ptsname(master);
        slave = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios t{};
        if (slave < 0 || tcgetattr(slave, &t) != 0) return false;
        cfmakeraw(&t);
        return tcsetattr(slave, TCSANOW, &t) == 0;
    }
};

// Change i of the sweep over all sixteen sliders: slider i % 16 (parameters
// 0x00 to 0x0F), its value walking 0 .. 127 .. 0 a step for each round of
// the sixteen.
inline std::array<std::uint8_t, 7> slider_change(long i) {
    const long step = (i / 16) % 254;
    return {
        0xF0, 0x41, 0x32, 0x00, std::uint8_t(i % 16), std::uint8_t(step < 128 ? step : 253 - step),
        0xF7};
}

// A run's times, sorted: the middle one, the one nine tenths and the one 99
// hundredths up, and the largest (all 0 for no times).
struct Spread {
    double median = 0, p90 = 0, p99 = 0, largest = 0;
};

inline Spread spread(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return {v[n / 2], v[n * 9 / 10], v[std::min(n - 1, n * 99 / 100)], v.back()};
}

} // namespace tw::bench
