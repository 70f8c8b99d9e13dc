// How long a command takes from start to end, beside the sqlite3 shell doing
// the same on the same file: `tonewright --version` beside `sqlite3 LIBRARY
// "SELECT 1"` (a program started, a library opened, one answer), and
// `tonewright find brass` beside the shell running find's own queries (the
// page of 50 by the full-text index, with each patch's row, tags and places,
// and the count of all that match). Each pair is run RUNS times in turn
// (stdout to /dev/null); the median wall times are printed. Goal: each tonewright figure within 2x
// the shell's.
//
//   bench_startup LIBRARY [TONEWRIGHT] [RUNS]
//
// LIBRARY: made by bench_library_find (1,000,000 patches, "Brass NNN" one in
// a thousand); bench/bench_startup.sh makes it when it is not there.
#include "bench/bench_support.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// One run's wall time in ms; negative when it could not run or failed.
double run_once(const std::vector<std::string>& argv) {
    std::vector<char*> a;
    for (const std::string& s : argv)
        a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid;
    const int rc = posix_spawnp(&pid, a[0], &fa, nullptr, a.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// The medians of `a` and `b`, run in turn so that a change of the machine's
// load falls on both alike; false when one could not run or failed.
bool medians_ms(const std::vector<std::string>& a, const std::vector<std::string>& b, int runs,
                double& ma, double& mb) {
    std::vector<double> ta, tb;
    for (int k = 0; k < runs; ++k) {
        ta.push_back(run_once(a));
        tb.push_back(run_once(b));
        if (ta.back() < 0 || tb.back() < 0) return false;
    }
    ma = tw::bench::spread(ta).median, mb = tw::bench::spread(tb).median;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_startup LIBRARY [TONEWRIGHT] [RUNS]\n");
        return 2;
    }
    const std::string lib = argv[1];
    const std::string prog = argc > 2 && *argv[2] ? argv[2] : tw::bench::beside_me("tonewright");
    const int runs = argc > 3 ? std::atoi(argv[3]) : 200;
    // What find asks of the library for one word (patchlib/library_find.cpp):
    // one more than the page of 50 by the full-text index, each patch's row,
    // tags and places, then the count of all that match.
    const std::string page =
        "SELECT p.id, p.name, hex(p.body), p.favourite, p.note,"
        " (SELECT group_concat(tag) FROM (SELECT tag FROM tag WHERE patch = p.id ORDER BY tag)),"
        " (SELECT group_concat(file) FROM (SELECT file FROM source WHERE patch = p.id ORDER BY "
        "time, id))"
        " FROM words w JOIN patch p ON p.id = w.rowid"
        " WHERE words MATCH '\"brass\"*' ORDER BY w.rowid LIMIT 51 OFFSET 0;"
        "SELECT count(*) FROM (SELECT w.rowid FROM words w JOIN patch p ON p.id = w.rowid"
        " WHERE words MATCH '\"brass\"*');";
    struct Pair {
        const char* what;
        std::vector<std::string> ours, shell;
    } pairs[] = {
        {"--version / SELECT 1", {prog, "--version"}, {"sqlite3", "-readonly", lib, "SELECT 1"}},
        {"find brass / its queries",
         {prog, "find", "brass", "--library", lib},
         {"sqlite3", "-readonly", lib, page}},
    };
    bool met = true;
    std::printf("%-26s %12s %12s %7s   (median of %d runs)\n", "run", "tonewright", "sqlite3",
                "ratio", runs);
    for (const Pair& p : pairs) {
        double ours = 0, shell = 0;
        if (!medians_ms(p.ours, p.shell, runs, ours, shell)) {
            std::printf("%-26s could not run (%s or sqlite3)\n", p.what, prog.c_str());
            return 1;
        }
        std::printf("%-26s %9.2f ms %9.2f ms %6.2fx\n", p.what, ours, shell, ours / shell);
        met = met && ours <= 2 * shell;
    }
    std::printf("goal: within 2x the sqlite3 shell: %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}
