// The cost of the real program's window under a stream of slider moves,
// against a plain MIDI monitor reading the same stream. The release program
// runs in a real window (its own Xvfb, 1920 x 1080, the default window size)
// on one pseudo-terminal (--midi raw:), `od -An -tx1 -v -w7` on a second; a
// sweep over all sixteen sliders (each change the next slider, the values
// walking up and down, the four envelope sliders among them) is written to
// both, one write a message, at the wire rate (446 changes a second) for
// SECONDS, then at ten times that. Prints for each rate the program's CPU
// seconds a second and the X server's (all threads, from the scheduler's own
// counts), od's, the ratio of program and X server together to od, the
// presents made, and the time from the arrival of the last MIDI byte a
// present shows to the present's end (the program's TW_TRACE_PRESENTS lines,
// written out when it ends): median, 99th percentile, largest.
//
// Then lone changes: pairs of changes SECONDS * 10 times, 100 ms apart, the
// second of a pair 0.5 to 16.5 ms after the first, so that it arrives while
// the frame that showed the first one is still running. Prints the time from
// each change's last byte to its pixels in the X server's framebuffer (Xvfb
// keeps it in a file, -fbdir, which a watcher thread reads on a core of its
// own, outside the measured ones), and to the end of the present that shows
// it (the trace), for the first ones (nothing shown for 100 ms before) and
// the second ones apart.
//
//   bench_window [SECONDS] [OPTION ...]
//
// OPTIONs go to the program (such as --scale 2 or --exact-aspect).
// BENCH_WINDOW_TRACE=PATH in the environment keeps the program's trace there;
// BENCH_WINDOW_PROGRAM=PATH measures another build of the program (one
// without the trace gives CPU figures and presents only).
// Needs Xvfb and xdotool. Goals: program and X server together at most 1.5
// times od at the wire rate and at most 1.0 times od at ten times it; a
// change after a quiet time at the end of its present within 0.5 ms (median)
// and 2 ms (99th percentile) of its write; a change that comes within a
// frame of a present in the framebuffer within 17 ms (99th percentile). In a
// stream a present shows the newest byte of the frame, which is younger than
// a change's time on the wire (2.24 ms) at the wire rate: printed, not a goal.
#include "bench/bench_support.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

using tw::bench::beside_me;
using tw::bench::spawn;

constexpr double wire_rate = 446.4; // parameter changes a second: 7 bytes of 320 us

std::int64_t now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void sleep_until_ns(std::int64_t at) {
    timespec t{time_t(at / 1'000'000'000), long(at % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

// Time on a CPU of every thread of a process, in seconds.
double cpu_seconds(pid_t pid) {
    double total = 0;
    std::string dir = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream f(dir + "/" + e->d_name + "/schedstat");
            double ns = 0;
            if (f >> ns) total += ns / 1e9;
        }
        closedir(d);
    }
    return total;
}

std::string run_output(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

struct Sweep {
    double rate = 0;
    std::int64_t from_us = 0, to_us = 0; // on the monotonic clock, as the trace tells its presents
    double program_cpu = 0, x_cpu = 0, od_cpu = 0, seconds = 0;
    std::vector<double> latency_us;
    std::vector<double> present_us; // the presents' own time
    int presents = 0;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    std::size_t i = std::size_t(p * double(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// One TW_TRACE_PRESENTS line: when the present ended (monotonic clock), how
// long it took, and how long after the last MIDI byte it showed (< 0: no new byte).
struct Present {
    long long at_us = -1;
    double took_us = -1, after_byte_us = -1;
};

std::vector<Present> read_trace(const std::string& path) {
    std::vector<Present> all;
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        if (line.find("tonewright: present ") != 0) continue;
        Present p;
        std::size_t at = line.find(" at ");
        if (at == std::string::npos) continue;
        p.at_us = std::atoll(line.c_str() + at + 4);
        std::size_t in = line.find(" rects in ");
        if (in != std::string::npos) p.took_us = std::atof(line.c_str() + in + 10);
        std::size_t end = line.find(" us after the last MIDI byte");
        if (end != std::string::npos)
            p.after_byte_us = std::atof(line.c_str() + line.rfind(", ", end) + 2);
        all.push_back(p);
    }
    return all;
}

// The presents whose time lies within the sweep.
void read_presents(const std::vector<Present>& trace, Sweep& s) {
    for (const Present& p : trace) {
        if (p.at_us < s.from_us || p.at_us > s.to_us) continue;
        ++s.presents;
        if (p.took_us >= 0) s.present_us.push_back(p.took_us);
        if (p.after_byte_us >= 0) s.latency_us.push_back(p.after_byte_us);
    }
}

// Lone changes: each sent change's time, whether it was the second of its
// pair, and the latencies found for the firsts and the seconds.
struct Lone {
    std::vector<std::int64_t> sent_us; // after its write, on the monotonic clock
    std::vector<bool> second;
    std::vector<int> value;
    std::vector<double> first_us, second_us;       // to the present's end (the trace)
    std::vector<double> fb_first_us, fb_second_us; // to the pixels in the framebuffer
    int unmatched = 0; // presents of new bytes that no change sent here explains
    int not_seen = 0;  // changes never found in the framebuffer
};

// A present that showed new bytes belongs to the latest change written
// before its last byte arrived (the pseudo-terminal takes some 150 us; the
// reader may take the bytes a little before the write returns).
void match_lone(const std::vector<Present>& trace, Lone& l) {
    if (l.sent_us.empty()) return;
    const std::int64_t from = l.sent_us.front() - 1000, to = l.sent_us.back() + 200'000;
    for (const Present& p : trace) {
        if (p.after_byte_us < 0 || p.at_us < from || p.at_us > to) continue;
        const double arrival = double(p.at_us) - p.after_byte_us;
        auto it = std::upper_bound(l.sent_us.begin(), l.sent_us.end(), std::int64_t(arrival) + 50);
        if (it == l.sent_us.begin()) {
            ++l.unmatched;
            continue;
        }
        const std::size_t i = std::size_t(it - l.sent_us.begin()) - 1;
        // From the write, not the arrival: the pseudo-terminal's own time counts.
        const double latency = double(p.at_us - l.sent_us[i]);
        (l.second[i] ? l.second_us : l.first_us).push_back(latency);
    }
}

// Xvfb's screen as it keeps it with -fbdir: an XWD file it maps and draws
// into, so that every pixel the server has drawn is in it at once.
struct Framebuffer {
    const unsigned char* base = nullptr;
    std::size_t size = 0;
    const std::uint32_t* pixels = nullptr;
    int width = 0, height = 0, stride = 0; // stride in pixels
    bool open(const std::string& path) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || fstat(fd, &st) != 0 || st.st_size < 100) {
            if (fd >= 0) close(fd);
            return false;
        }
        void* m = mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
        close(fd);
        if (m == MAP_FAILED) return false;
        base = static_cast<const unsigned char*>(m);
        size = std::size_t(st.st_size);
        // The header's fields are 32-bit numbers, most significant byte first.
        auto field = [&](int i) {
            const unsigned char* b = base + 4 * i;
            return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 |
                   std::uint32_t(b[2]) << 8 | b[3];
        };
        const std::uint32_t header = field(0), bpp = field(11), line = field(12);
        const std::uint32_t colours = field(19);
        width = int(field(4));
        height = int(field(5));
        const std::size_t offset = std::size_t(header) + std::size_t(colours) * 12;
        if (bpp != 32 || line % 4 || offset + std::size_t(line) * std::size_t(height) > size)
            return false;
        pixels = reinterpret_cast<const std::uint32_t*>(base + offset);
        stride = int(line / 4);
        return true;
    }
};

struct Box {
    int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1; // x1, y1 past the end
    bool empty() const { return x1 < 0; }
};

// Where two copies of the screen differ, added to `box`.
void add_differences(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                     const Framebuffer& fb, Box& box) {
    for (int y = 0; y < fb.height; ++y)
        for (int x = 0; x < fb.width; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(fb.stride) + std::size_t(x);
            if (a[i] == b[i]) continue;
            box.x0 = std::min(box.x0, x), box.y0 = std::min(box.y0, y);
            box.x1 = std::max(box.x1, x + 1), box.y1 = std::max(box.y1, y + 1);
        }
}

std::vector<std::uint32_t> copy_screen(const Framebuffer& fb) {
    return std::vector<std::uint32_t>(fb.pixels,
                                      fb.pixels + std::size_t(fb.stride) * std::size_t(fb.height));
}

std::uint64_t hash_box(const Framebuffer& fb, const Box& b) {
    std::uint64_t h = 1469598103934665603ull; // FNV-1a over the box's rows
    for (int y = b.y0; y < b.y1; ++y) {
        const std::uint32_t* row = fb.pixels + std::size_t(y) * std::size_t(fb.stride);
        for (int x = b.x0; x < b.x1; ++x)
            h = (h ^ row[x]) * 1099511628211ull;
    }
    return h;
}

// A core outside this process's own (the measured ones) for the watcher,
// which looks at the framebuffer without a pause; -1 when there is none.
int spare_cpu() {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    if (sched_getaffinity(0, sizeof mine, &mine) != 0) return -1;
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    for (long c = n - 1; c >= 0; --c)
        if (!CPU_ISSET(c, &mine)) return int(c);
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const char* other = std::getenv("BENCH_WINDOW_PROGRAM");
    const std::string program = other && *other ? other : beside_me("tonewright");
    std::vector<std::string> extra(argv + std::min(argc, 2), argv + argc);
    if (access(program.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "bench_window: no %s: build first\n", program.c_str());
        return 1;
    }
    for (const char* tool : {"Xvfb", "xdotool", "od"})
        if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0) {
            std::fprintf(stderr, "bench_window: %s is needed\n", tool);
            return 1;
        }
    const tw::test::TempDir work_dir("tonewright-bench-window");
    if (work_dir.path().empty()) return 1;
    const std::string work = work_dir.path();
    const std::string trace = work + "/trace";

    // A private X server that names its display itself.
    int xlog = open((work + "/xvfb.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string display;
    const pid_t xvfb = tw::bench::start_xvfb(
        {"-screen", "0", "1920x1080x24", "-fbdir", work, "-nolisten", "tcp"}, xlog, display);
    if (display.empty()) {
        std::fprintf(stderr, "bench_window: Xvfb did not start\n");
        if (xvfb > 0) kill(xvfb, SIGTERM);
        return 1;
    }

    tw::bench::Pty ed, mon;
    if (!ed.open() || !mon.open()) {
        std::fprintf(stderr, "bench_window: no pseudo-terminal: %s\n", std::strerror(errno));
        kill(xvfb, SIGTERM);
        return 1;
    }
    int err = open(trace.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    int devnull = open("/dev/null", O_RDWR);
    if (chdir(work.c_str()) != 0) return 1;
    std::vector<std::string> command = {program, "--midi", "raw:" + ed.path, "--printer", "none"};
    command.insert(command.end(), extra.begin(), extra.end());
    // A library of the run's own, where the owner's default one would be.
    pid_t tw = spawn(command, devnull, devnull, err,
                     {"DISPLAY=" + display, "TW_TRACE_PRESENTS=1",
                      "TONEWRIGHT_LIBRARY=" + work + "/library.sqlite"});
    const std::string x = "DISPLAY=" + display + " ";
    std::string win;
    for (int attempt = 0; attempt < 5 && win.empty(); ++attempt)
        win = run_output(x + "timeout 20 xdotool search --sync --limit 1 --pid " +
                         std::to_string(tw) + " --name '^TONEWRIGHT' 2>/dev/null");
    if (win.empty()) {
        std::fprintf(stderr, "bench_window: the window did not appear\n");
        kill(tw, SIGTERM);
        kill(xvfb, SIGTERM);
        return 1;
    }
    std::string geometry = run_output(x + "xdotool getwindowgeometry " + win +
                                      " 2>/dev/null | sed -n 's/.*Geometry: //p'");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::system((x + "xdotool key --window " + win + " space >/dev/null 2>&1").c_str());
    pid_t od = spawn({"od", "-An", "-tx1", "-v", "-w7"}, mon.slave, devnull, devnull);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // the patch screen is up

    // What the editor sends back is read away, so that its writes never stall.
    bool done = false;
    std::thread drain([&] {
        char buf[4096];
        while (!done) {
            pollfd p[2] = {{ed.master, POLLIN, 0}, {mon.master, POLLIN, 0}};
            if (poll(p, 2, 100) <= 0) continue;
            for (pollfd& q : p)
                if (q.revents & POLLIN) (void)!read(q.fd, buf, sizeof buf);
        }
    });

    // The stream keeps its times as an interface's hardware does, also on a
    // busy machine: the writer runs at a real-time priority when it may.
    sched_param prio{};
    prio.sched_priority = 10;
    const bool realtime = sched_setscheduler(0, SCHED_FIFO, &prio) == 0;

    std::vector<Sweep> sweeps;
    for (double rate : {wire_rate, 10 * wire_rate}) {
        Sweep s;
        s.rate = rate;
        const long count = long(rate * seconds);
        const std::int64_t period = std::int64_t(1e9 / rate);
        double tw0 = cpu_seconds(tw), x0 = cpu_seconds(xvfb), od0 = cpu_seconds(od);
        std::int64_t t0 = now_ns();
        s.from_us = t0 / 1000;
        for (long i = 0; i < count; ++i) {
            sleep_until_ns(t0 + i * period);
            const auto msg = tw::bench::slider_change(i);
            (void)!write(ed.master, msg.data(), msg.size());
            (void)!write(mon.master, msg.data(), msg.size());
        }
        s.seconds = double(now_ns() - t0) / 1e9;
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the last ones shown
        s.program_cpu = (cpu_seconds(tw) - tw0) / s.seconds;
        s.x_cpu = (cpu_seconds(xvfb) - x0) / s.seconds;
        s.od_cpu = (cpu_seconds(od) - od0) / s.seconds;
        s.to_us = now_ns() / 1000;
        sweeps.push_back(s);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    // Lone changes, on the VCF cutoff, watched in the framebuffer. First the
    // pixels that any of its values changes, and what they look like for
    // each value (every value held for more than a frame).
    Framebuffer fb;
    const bool watched = fb.open(work + "/Xvfb_screen0");
    const unsigned char lone_param = 0x05;
    auto send_value = [&](int v) {
        const unsigned char msg[7] = {0xF0, 0x41, 0x32, 0x00, lone_param, (unsigned char)v, 0xF7};
        (void)!write(ed.master, msg, sizeof msg);
    };
    Box box;
    std::unordered_map<std::uint64_t, int> value_of; // the box's look: the value it shows
    if (watched) {
        std::vector<std::uint32_t> before = copy_screen(fb);
        for (int v : {0, 127, 64, 100, 1, 88, 11, 111, 0}) {
            send_value(v);
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            std::vector<std::uint32_t> after = copy_screen(fb);
            add_differences(before, after, fb, box);
            before.swap(after);
        }
        for (int v = 0; v < 128 && !box.empty(); ++v) {
            send_value(v);
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            value_of[hash_box(fb, box)] = v;
        }
    }
    // A look that two values share cannot tell which one is shown.
    const bool telling = watched && !box.empty() && value_of.size() == 128;
    Lone lone;
    const long pairs = std::max(1L, long(seconds * 10));
    // The watcher: the time each value first appears in the framebuffer.
    std::vector<std::atomic<std::int64_t>> appeared(128);
    for (auto& a : appeared)
        a = -1;
    std::atomic<bool> watching{telling};
    std::thread watcher;
    const int spare = spare_cpu();
    if (telling)
        watcher = std::thread([&] {
            if (spare >= 0) {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(spare, &one);
                sched_setaffinity(0, sizeof one, &one);
            }
            sched_param normal{};
            sched_setscheduler(0, SCHED_OTHER, &normal);
            std::uint64_t last = 0;
            while (watching) {
                const std::uint64_t h = hash_box(fb, box);
                if (h != last) {
                    last = h;
                    auto it = value_of.find(h);
                    if (it != value_of.end()) appeared[it->second] = now_ns() / 1000;
                }
                if (spare < 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
    {
        const std::int64_t t0 = now_ns() + 100'000'000;
        for (long k = 0; k < pairs; ++k) {
            const std::int64_t at = t0 + k * 100'000'000;
            // Spread evenly over 0.5 .. 16.5 ms (the golden ratio's steps).
            const double frac = std::fmod(double(k) * 0.6180339887, 1.0);
            const std::int64_t gap = std::int64_t((0.5 + 16.0 * frac) * 1e6);
            for (int second = 0; second < 2; ++second) {
                sleep_until_ns(at + second * gap);
                const int v = int((2 * k + second) % 128);
                appeared[v] = -1;
                send_value(v);
                lone.sent_us.push_back(now_ns() / 1000);
                lone.second.push_back(second == 1);
                lone.value.push_back(v);
            }
            // Before the next pair: when each of this pair's values appeared.
            sleep_until_ns(at + 90'000'000);
            for (std::size_t i = lone.sent_us.size() - 2; i < lone.sent_us.size(); ++i) {
                const std::int64_t a = appeared[lone.value[i]];
                if (a < 0) {
                    ++lone.not_seen;
                    continue;
                }
                (lone.second[i] ? lone.fb_second_us : lone.fb_first_us)
                    .push_back(double(std::max<std::int64_t>(a - lone.sent_us[i], 0)));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    watching = false;
    if (watcher.joinable()) watcher.join();
    done = true;
    drain.join();
    prio.sched_priority = 0;
    sched_setscheduler(0, SCHED_OTHER, &prio);

    std::string load;
    std::ifstream("/proc/loadavg") >> load;
    long hwm = 0;
    {
        std::ifstream st("/proc/" + std::to_string(tw) + "/status");
        std::string key;
        while (st >> key)
            if (key == "VmHWM:") st >> hwm;
    }
    kill(od, SIGTERM);
    kill(tw, SIGTERM);
    int status = 0;
    waitpid(od, &status, 0);
    waitpid(tw, &status, 0);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, &status, 0);
    const std::vector<Present> presents = read_trace(trace); // written out as the program ended
    for (Sweep& s : sweeps)
        read_presents(presents, s);
    match_lone(presents, lone);

    std::printf("tonewright in a %s window (Xvfb 1920 x 1080), od -An -tx1 -v -w7 beside it; "
                "stream written %s; load average %s at the end\n",
                geometry.c_str(), realtime ? "at real-time priority" : "at normal priority",
                load.c_str());
    std::printf("%-30s %10s %10s %10s %10s %8s %8s %9s %9s %9s %9s\n",
                "stream, all sixteen sliders", "tonewright", "X server", "both", "od", "alone",
                "both", "presents", "median", "p99", "max");
    bool met = true;
    for (const Sweep& s : sweeps) {
        char name[64];
        std::snprintf(name, sizeof name, "%.0f changes/s for %.1f s", s.rate, s.seconds);
        const double both = s.program_cpu + s.x_cpu;
        const double alone = s.od_cpu > 0 ? s.program_cpu / s.od_cpu : 0;
        const double ratio = s.od_cpu > 0 ? both / s.od_cpu : 0;
        double med = percentile(s.latency_us, 0.5), p99 = percentile(s.latency_us, 0.99);
        double mx = percentile(s.latency_us, 1.0);
        std::printf("%-30s %8.4f/s %8.4f/s %8.4f/s %8.4f/s %7.2fx %7.2fx %9d %6.0f us %6.0f us "
                    "%6.0f us\n",
                    name, s.program_cpu, s.x_cpu, both, s.od_cpu, alone, ratio, s.presents, med,
                    p99, mx);
        const double goal = s.rate > wire_rate * 1.5 ? 1.0 : 1.5;
        met = met && ratio <= goal;
    }
    for (const Sweep& s : sweeps) {
        std::vector<double> v = s.latency_us;
        std::sort(v.rbegin(), v.rend());
        long over = std::count_if(v.begin(), v.end(), [](double us) { return us > 2000; });
        std::printf("%.0f changes/s: %zu presents with new bytes, %ld over 2 ms; the longest:",
                    s.rate, v.size(), over);
        for (std::size_t i = 0; i < v.size() && i < 8; ++i)
            std::printf(" %.0f", v[i]);
        std::printf(" us; a present itself: median %.0f us, p99 %.0f us\n",
                    percentile(s.present_us, 0.5), percentile(s.present_us, 0.99));
    }
    std::printf("(CPU seconds a second of all threads; alone: tonewright / od, both: tonewright "
                "and X server / od; latency: the arrival of the last MIDI byte a present shows to "
                "the present's end)\n");
    std::printf("lone changes, %ld pairs 100 ms apart, the second 0.5-16.5 ms after the first:\n",
                pairs);
    auto line = [](const char* what, const std::vector<double>& v, const char* tail) {
        std::printf("  %-44s %3zu shown, median %5.0f us, p99 %5.0f us, max %5.0f us%s\n", what,
                    v.size(), percentile(v, 0.5), percentile(v, 0.99), percentile(v, 1.0), tail);
    };
    if (telling) {
        char where[160];
        std::snprintf(where, sizeof where, " (box %dx%d at %d,%d; watcher on %s)", box.x1 - box.x0,
                      box.y1 - box.y0, box.x0, box.y0,
                      spare >= 0 ? ("core " + std::to_string(spare)).c_str()
                                 : "the measured cores, 50 us apart");
        line("first, write to pixels in the framebuffer:", lone.fb_first_us, where);
        line("second, write to pixels in the framebuffer:", lone.fb_second_us,
             lone.not_seen ? " (some never seen)" : "");
    } else {
        std::printf("  (the framebuffer could not be watched: %s)\n",
                    !watched ? "no -fbdir file" : "the values do not look different");
    }
    line("first, write to the present's end:", lone.first_us, "");
    line("second, write to the present's end:", lone.second_us,
         lone.unmatched ? " (some presents matched no change)" : "");
    // A change after a quiet time: to the present's end, as that goal was set
    // (in the framebuffer it is later by the server's own wake-up and copy,
    // printed above). A change within a frame: to its pixels in the server
    // when they could be watched.
    const std::vector<double>& seconds_ = telling ? lone.fb_second_us : lone.second_us;
    const double lone_p99 = percentile(seconds_, 0.99);
    const double first_med = percentile(lone.first_us, 0.5);
    const double first_p99 = percentile(lone.first_us, 0.99);
    met = met && first_med >= 0 && first_med <= 500 && first_p99 <= 2000 && lone_p99 >= 0 &&
          lone_p99 <= 17'000 && lone.not_seen == 0;
    std::printf("peak memory (VmHWM) %.1f MiB\n", double(hwm) / 1024);
    std::printf("goals (tonewright and X server <= 1.5x od at the wire rate, <= 1.0x at ten times "
                "it; the first of a pair to the present's end: median <= 500 us, p99 <= 2000 us; "
                "the second to %s: p99 <= 17 ms): %s\n",
                telling ? "its pixels in the framebuffer" : "the present's end",
                met ? "met" : "NOT met");
    // BENCH_WINDOW_TRACE=PATH keeps the program's trace for a closer look.
    if (const char* keep = std::getenv("BENCH_WINDOW_TRACE"))
        std::system(("cp '" + trace + "' '" + keep + "'").c_str());
    return met ? 0 : 3;
}
