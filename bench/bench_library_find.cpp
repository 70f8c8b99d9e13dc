// find on a library of 1,000,000 patches: by words (the full-text index), by
// a parameter condition and by likeness (the scan of the bodies), each timed
// through the library's API on an open library and through the tonewright
// command (a new process: start, open, query, print). Goal: 50 ms each.
// Then a program's first change, which checks the whole file before it
// writes (goal: within a second), against the next, and as a command.
//
//   bench_library_find LIBRARY [TONEWRIGHT]
//
// LIBRARY is made with 1,000,000 patches when it is not there: names as
// import gives them ("bankNNNN A11"), one patch in a thousand tagged
// "brass" and named "Brass NNN".
#include "patchlib/patch_library.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Must stay a multiple of 10000, because make_library tests it only between batches of that size,
// and above 500000, the id the likeness query looks up.
constexpr int PATCHES = 1'000'000;

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

tw::PatchBody body_of(int n) {
    tw::PatchBody b{};
    std::uint32_t x = std::uint32_t(n) * 2654435761u + 12345u;
    for (std::size_t k = 0; k < 16; ++k) {
        x = x * 1103515245u + 12345u;
        b[k] = std::uint8_t((x >> 16) & 0x7F);
    }
    b[16] = std::uint8_t(0x40 | (n & 0x3F)); // distinct for n below 2^22 with the sliders
    b[17] = std::uint8_t((n >> 6) & 0x1F);
    b[0] = std::uint8_t(n & 0x7F), b[1] = std::uint8_t((n >> 7) & 0x7F),
    b[2] = std::uint8_t((n >> 14) & 0x7F);
    return b;
}

bool make_library(const std::string& path) {
    std::string error;
    auto lib = tw::PatchLibrary::open(path, tw::PatchLibrary::Access::read_write, error);
    if (!lib) return std::fprintf(stderr, "%s\n", error.c_str()), false;
    const auto t0 = Clock::now();
    for (int n = 0; n < PATCHES;) {
        if (!lib->begin(error)) return std::fprintf(stderr, "%s\n", error.c_str()), false;
        for (int k = 0; k < 10000; ++k, ++n) {
            tw::PatchPlace place;
            char file[64], name[64];
            std::snprintf(file, sizeof file, "/banks/bank%04d.syx", n / 128);
            std::snprintf(name, sizeof name, n % 1000 == 7 ? "Brass %d" : "bank%04d A%d", n / 128,
                          n % 128);
            place.file = file;
            place.slot = n % 128;
            tw::PatchLibrary::Added added;
            if (!lib->add(body_of(n), place, name, false, added, error))
                return std::fprintf(stderr, "%s\n", error.c_str()), false;
            if (n % 1000 == 7 && !lib->add_tags(added.id, {"brass"}, error)) return false;
        }
        if (!lib->commit(error)) return std::fprintf(stderr, "%s\n", error.c_str()), false;
    }
    std::printf("made %d patches in %.1f s\n", PATCHES, ms_since(t0) / 1000);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_library_find LIBRARY [TONEWRIGHT]\n");
        return 2;
    }
    const std::string path = argv[1];
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && !make_library(path)) return 1;
    std::string error;
    auto lib = tw::PatchLibrary::open(path, tw::PatchLibrary::Access::read_only, error);
    if (!lib) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
    std::int64_t count = 0;
    lib->count(count, error);
    std::printf("library: %lld patches\n", static_cast<long long>(count));

    struct Query {
        const char* what;
        std::vector<std::string> args; // for the command
        tw::PatchQuery q;
    };
    std::vector<Query> queries(5);
    queries[0] = {"words: brass", {"find", "brass"}, {}};
    queries[0].q.words = {"brass"};
    queries[1] = {"words: bank0123", {"find", "bank0123"}, {}};
    queries[1].q.words = {"bank0123"};
    queries[2] = {"a condition: VCF Cutoff>120", {"find", "--where", "VCF Cutoff>120"}, {}};
    queries[3] = {"a rare condition: Resonance=3, Sub Level=4",
                  {"find", "--where", "Resonance=3", "--where", "Sub Level=4"},
                  {}};
    queries[4] = {"likeness: --like 500000", {"find", "--like", "500000"}, {}};
    tw::ParameterCondition c;
    tw::parse_condition("VCF Cutoff>120", c, error), queries[2].q.where = {c};
    tw::parse_condition("Resonance=3", c, error), queries[3].q.where = {c};
    tw::parse_condition("Sub Level=4", c, error), queries[3].q.where.push_back(c);
    tw::LibraryPatch like;
    lib->get(500000, like, error);
    queries[4].q.like = like.body;

    std::printf("%-46s %10s %10s %8s\n", "query (limit 50)", "API ms", "command ms", "found");
    for (const Query& q : queries) {
        std::vector<tw::LibraryPatch> found;
        double best = 1e9;
        for (int k = 0; k < 5; ++k) {
            const auto t0 = Clock::now();
            lib->find(q.q, found, error);
            best = std::min(best, ms_since(t0));
        }
        double command = -1;
        if (argc > 2) {
            std::string cmd = std::string("TONEWRIGHT_LIBRARY='") + path + "' '" + argv[2] + "'";
            for (const std::string& a : q.args)
                cmd += " '" + a + "'";
            cmd += " >/dev/null";
            command = 1e9;
            for (int k = 0; k < 5; ++k) {
                const auto t0 = Clock::now();
                if (std::system(cmd.c_str()) != 0)
                    std::fprintf(stderr, "failed: %s\n", cmd.c_str());
                command = std::min(command, ms_since(t0));
            }
        }
        std::printf("%-46s %10.1f %10.1f %8zu\n", q.what, best, command, found.size());
    }

    // A program's first change checks the whole file (quick_check) before it
    // writes; the goal: that change within a second on this library. A mark
    // set and taken away again, so the library is as it was: through the API
    // (this program's first change, then the next) and through the command
    // (a new program each time: start, open, check, write).
    lib.reset();
    std::printf("\n%-46s %10s\n", "a change (a favourite mark)", "ms");
    auto rw = tw::PatchLibrary::open(path, tw::PatchLibrary::Access::read_write, error);
    if (!rw) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
    auto t0 = Clock::now();
    if (!rw->set_favourite(1, true, error)) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
    std::printf("%-46s %10.1f\n", "  this program's first (with the check)", ms_since(t0));
    t0 = Clock::now();
    if (!rw->set_favourite(1, false, error)) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
    std::printf("%-46s %10.1f\n", "  the next", ms_since(t0));
    rw.reset();
    for (int k = 0; argc > 2 && k < 3; ++k) {
        for (const char* how : {"", " --remove"}) {
            const std::string cmd = std::string("TONEWRIGHT_LIBRARY='") + path + "' '" + argv[2] +
                                    "' favourite 1" + how + " >/dev/null";
            t0 = Clock::now();
            if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", cmd.c_str());
            std::printf("%-46s %10.1f\n", (std::string("  tonewright favourite 1") + how).c_str(),
                        ms_since(t0));
        }
    }
    return 0;
}
