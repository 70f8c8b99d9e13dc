// The real program under floods of MIDI input: tonewright in a window on an X
// server of its own, its interface a pseudo-terminal (--midi raw:) that this
// benchmark writes into as fast as the program takes bytes. Three streams, one
// after the other, each for SECONDS (default 60):
//
//   - a System Exclusive message that never ends (F0, then 00..7F over and over),
//   - random bytes (every value, status bytes and realtime bytes among them),
//   - parameter changes back to back (F0 41 32 00 pp vv F7, no pause).
//
// For each it prints the bytes taken, the peak resident memory (VmRSS, read
// every 50 ms) against the idle figure before the first stream, the memory
// left when the stream stops, and the CPU seconds a second of the program.
// SIGTERM ends the program at the end; its exit status is printed too.
//
// With --seq the program's port is instead one of the ALSA sequencer (a
// client of this benchmark's own, FLOOD, that the program connects to with
// --midi FLOOD), and the stream is the message that never ends, sent as
// System Exclusive events as a device hands them over; after it comes a
// patch dump, which the program must take (it is run with --bank, so the
// dump lands in the bank file). tools/kernel/run.sh runs it where the
// sequencer is there:
//
//   build/bench_flood [--seq] [SECONDS]
//   tools/kernel/run.sh build build/bench_flood --seq 60
//
// Goal: every peak within 10 MB of the idle figure.
#include "bench/bench_support.h"
#include "tests/support/e2e_seq_sysex.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <poll.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <alsa/asoundlib.h>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

using tw::bench::beside_me;
using tw::bench::spawn;

// Standard input and output of the programs it starts (their errors are its).
int devnull = -1;

// A command's standard output, its status in `status`.
std::string output_of(const std::vector<std::string>& argv, int& status) {
    int p[2];
    if (pipe(p) != 0) return "";
    pid_t pid = spawn(argv, devnull, p[1], -1);
    close(p[1]);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;)
        out.append(buf, std::size_t(n));
    close(p[0]);
    waitpid(pid, &status, 0);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// A figure of /proc/PID/status in KiB ("VmRSS:", "VmHWM:"); -1 when not there.
long status_kib(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + field.size(), nullptr, 10);
    return -1;
}

long rss_kib(pid_t pid) {
    return status_kib(pid, "VmRSS:");
}

// User and system CPU seconds of the whole process (every thread).
double cpu_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t close_paren = stat.rfind(')');
    if (close_paren == std::string::npos) return 0;
    std::istringstream fields(stat.substr(close_paren + 2));
    std::string f;
    double utime = 0, stime = 0;
    for (int k = 3; fields >> f; ++k) { // field 3 is the state
        if (k == 14) utime = std::strtod(f.c_str(), nullptr);
        if (k == 15) {
            stime = std::strtod(f.c_str(), nullptr);
            break;
        }
    }
    return (utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Reads and discards what the program sends, so that its writes never wait.
void drain(int master) {
    std::uint8_t buf[4096];
    while (read(master, buf, sizeof buf) > 0) {
    }
}

// The benchmark's end of the program's MIDI port: a pseudo-terminal's
// master, or a port of its own on the ALSA sequencer.
struct Line {
    virtual ~Line() = default;
    // Writes some of the bytes (the start of a stream's chunk); how many.
    virtual std::size_t write(const std::uint8_t* b, std::size_t n) = 0;
    virtual void drain() = 0;
};

struct PtyLine : Line {
    int master = -1;
    std::size_t write(const std::uint8_t* b, std::size_t n) override {
        pollfd pf{master, POLLOUT, 0};
        poll(&pf, 1, 20);
        ssize_t w = ::write(master, b, n);
        return w > 0 ? std::size_t(w) : 0;
    }
    void drain() override { ::drain(master); }
};

// Sends bytes as System Exclusive events (the sequencer carries any bytes in
// them); while the program's pool is full the sequencer says so and they
// are sent again a moment later.
struct SeqLine : Line {
    snd_seq_t* seq = nullptr;
    int port = -1;
    bool open() {
        if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) return false;
        snd_seq_set_client_name(seq, "FLOOD");
        port = snd_seq_create_simple_port(seq, "FLOOD",
                                          SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ |
                                              SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                          SND_SEQ_PORT_TYPE_MIDI_GENERIC |
                                              SND_SEQ_PORT_TYPE_APPLICATION);
        return port >= 0;
    }
    ~SeqLine() override {
        if (seq) snd_seq_close(seq);
    }
    std::size_t write(const std::uint8_t* b, std::size_t n) override {
        if (tw::test::send_sysex_direct(seq, port, b, n) >= 0) return n;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        return 0;
    }
    void drain() override {
        snd_seq_event_t* ev = nullptr;
        while (snd_seq_event_input(seq, &ev) >= 0) {
        }
    }
};

struct Stream {
    const char* name;
    std::function<std::uint8_t(std::uint64_t)> byte; // the k-th byte of the stream
};

struct Figures {
    std::uint64_t bytes = 0;
    long peak_kib = 0;
    long after_kib = 0;
    double cpu_per_s = 0;
};

Figures flood(pid_t prog, Line& line, const Stream& s, double seconds) {
    Figures f;
    Bytes chunk(4096);
    std::uint64_t k = 0;
    double cpu0 = cpu_seconds(prog);
    Clock::time_point t0 = Clock::now();
    Clock::time_point end =
        t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    Clock::time_point next_sample = t0;
    std::size_t have = 0, off = 0;
    while (Clock::now() < end) {
        if (off == have) {
            for (std::uint8_t& b : chunk)
                b = s.byte(k++);
            have = chunk.size();
            off = 0;
        }
        std::size_t w = line.write(chunk.data() + off, have - off);
        off += w;
        f.bytes += w;
        line.drain();
        if (Clock::now() >= next_sample) {
            f.peak_kib = std::max(f.peak_kib, rss_kib(prog));
            next_sample += std::chrono::milliseconds(50);
        }
    }
    double el = std::chrono::duration<double>(Clock::now() - t0).count();
    f.cpu_per_s = (cpu_seconds(prog) - cpu0) / el;
    // The rest of the last chunk is given up: the next stream starts on a
    // status byte whatever was cut.
    for (int n = 0; n < 20; ++n) { // a second for the program to catch up
        line.drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        f.peak_kib = std::max(f.peak_kib, rss_kib(prog));
    }
    f.after_kib = rss_kib(prog);
    return f;
}

} // namespace

int main(int argc, char** argv) {
    const bool seq = argc > 1 && std::string(argv[1]) == "--seq";
    if (seq) --argc, ++argv;
    double seconds = argc > 1 ? std::strtod(argv[1], nullptr) : 60;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: bench_flood [--seq] [SECONDS]\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);

    devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
    // An X server of its own; it names its display itself.
    std::string display;
    pid_t xvfb = tw::bench::start_xvfb({"-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                                       devnull, display);
    if (display.empty()) {
        std::fprintf(stderr, "bench_flood: Xvfb did not start\n");
        if (xvfb > 0) kill(xvfb, SIGTERM);
        return 2;
    }
    setenv("DISPLAY", display.c_str(), 1);

    // The pseudo-terminal: the program reads the slave; this end writes. Or
    // the sequencer port, which the program connects to by its name.
    PtyLine pty;
    SeqLine seq_line;
    Line& line = seq ? static_cast<Line&>(seq_line) : pty;
    tw::bench::Pty raw;
    std::string port;
    char work[] = "/tmp/bench-flood.XXXXXX";
    if (!mkdtemp(work)) return 2;
    const std::string bank = std::string(work) + "/dumps.syx";
    if (seq) {
        if (!seq_line.open()) {
            std::fprintf(stderr, "bench_flood: no ALSA sequencer (tools/kernel/run.sh has one)\n");
            kill(xvfb, SIGTERM);
            return 2;
        }
        port = "FLOOD";
    } else {
        if (!raw.open()) {
            std::fprintf(stderr, "bench_flood: no pseudo-terminal: %s\n", std::strerror(errno));
            kill(xvfb, SIGTERM);
            return 2;
        }
        pty.master = raw.master;
        fcntl(pty.master, F_SETFL, fcntl(pty.master, F_GETFL) | O_NONBLOCK);
        port = "raw:" + raw.path;
    }

    // A library of the run's own, where the owner's default one would be.
    const std::string library = std::string(work) + "/library.sqlite";
    pid_t prog = spawn({beside_me("tonewright"), "--midi", port, "--printer", "none", "--scale",
                        "1", "--bank", bank},
                       devnull, devnull, -1, {"TONEWRIGHT_LIBRARY=" + library});
    int st = 0;
    std::string win = output_of(
        {"timeout", "20", "xdotool", "search", "--sync", "--limit", "1", "--name", "^TONEWRIGHT"},
        st);
    if (win.empty()) {
        std::fprintf(stderr, "bench_flood: the window did not appear\n");
        kill(prog, SIGKILL);
        kill(xvfb, SIGTERM);
        return 2;
    }
    for (int k = 0; k < 5; ++k) { // past the intro to the patch screen
        output_of({"xdotool", "key", "--window", win, "space"}, st);
        if (st == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (int k = 0; k < 40; ++k) {
        line.drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const long idle = rss_kib(prog);

    std::mt19937 gen(16);
    const Stream streams[] = {
        {"a System Exclusive message that never ends",
         [](std::uint64_t k) { return std::uint8_t(k == 0 ? 0xF0 : (k - 1) & 0x7F); }},
        {"random bytes", [&](std::uint64_t) { return std::uint8_t(gen()); }},
        {"parameter changes back to back",
         [](std::uint64_t k) {
             static const std::uint8_t frame[7] = {0xF0, 0x41, 0x32, 0x00, 0, 0, 0xF7};
             std::uint64_t c = k / 7;
             switch (k % 7) {
             case 4:
                 return std::uint8_t(c % 16); // the sixteen sliders in turn
             case 5:
                 return std::uint8_t((c / 16) % 128);
             default:
                 return frame[k % 7];
             }
         }},
    };
    std::printf("tonewright --midi %s in a window, %.0f s a stream; idle VmRSS %.1f MiB\n",
                seq ? "FLOOD (ALSA sequencer)" : "raw:PTY", seconds, idle / 1024.0);
    std::printf("%-44s %12s %10s %10s %10s %10s\n", "stream", "MB taken", "peak MiB", "over idle",
                "after MiB", "CPU s/s");
    long worst = 0;
    for (const Stream& s : streams) {
        if (seq && &s != &streams[0]) break; // the sequencer: the endless message
        Figures f = flood(prog, line, s, seconds);
        worst = std::max(worst, f.peak_kib - idle);
        std::printf("%-44s %12.1f %10.1f %10.1f %10.1f %10.2f\n", s.name, f.bytes / 1e6,
                    f.peak_kib / 1024.0, (f.peak_kib - idle) / 1024.0, f.after_kib / 1024.0,
                    f.cpu_per_s);
        std::fflush(stdout);
    }
    long hwm = status_kib(prog, "VmHWM:");

    // A patch dump after it all (slot A11) is taken: it lands in the bank.
    const Bytes dump = {0xF0, 0x41, 0x30, 0x00, 0x00, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16,
                        0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x29, 0x0B, 0xF7};
    bool dump_taken = false;
    for (int k = 0; k < 100 && !dump_taken; ++k) {
        if (k % 20 == 0)
            for (std::size_t off = 0; off < dump.size();)
                off += line.write(dump.data() + off, dump.size() - off);
        line.drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(bank, std::ios::binary);
        Bytes held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        dump_taken = held == dump;
    }
    std::printf("the patch dump after the flood: %s\n",
                dump_taken ? "taken (in the bank file)" : "NOT taken");

    kill(prog, SIGTERM);
    int status = -1;
    for (int k = 0; k < 100; ++k) {
        line.drain();
        if (waitpid(prog, &status, WNOHANG) == prog) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    bool ended = WIFEXITED(status) || WIFSIGNALED(status);
    if (!ended) {
        kill(prog, SIGKILL);
        waitpid(prog, &status, 0);
    }
    if (raw.slave >= 0) close(raw.slave);
    if (raw.master >= 0) close(raw.master);
    std::remove(bank.c_str());
    for (const char* end : {"", "-wal", "-shm"})
        std::remove((library + end).c_str());
    rmdir(work);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);

    std::printf("peak over idle, worst stream: %.1f MiB (goal: within 10 MB); VmHWM %.1f MiB\n",
                worst / 1024.0, hwm / 1024.0);
    if (!ended)
        std::printf("SIGTERM did not end the program within 5 s\n");
    else if (WIFEXITED(status))
        std::printf("exit status after SIGTERM: %d\n", WEXITSTATUS(status));
    else
        std::printf("ended by signal %d after SIGTERM\n", WTERMSIG(status));
    bool ok = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0 && worst * 1024 < 10'000'000 &&
              dump_taken;
    return ok ? 0 : 1;
}
