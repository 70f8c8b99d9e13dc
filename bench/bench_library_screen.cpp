// The library screen with a library of a million patches: how long a key
// takes from its arrival to the screen drawn again (the editor waiting for
// the next key), for the keys that move the cursor, turn pages near the
// start and near the end, type words, and list the patches like one (F5,
// a search through every patch's bytes). Goal: every key within 16 ms, one
// frame of a 60 Hz display. Real SQLite library, real drawing code, the
// headless host (no window: presenting is the window's cost, measured by
// bench_window).
//
//     build/bench_library_screen [LIBRARY [PATCHES]]
//
// LIBRARY (default /tmp/tw-bench-library.sqlite) is made with PATCHES
// patches (default 1000000) when it holds fewer; later runs reuse it.
#include "app/tonewright/library_port.h"
#include "bench/bench_support.h"
#include "core/state.h"
#include "libscreen/browse.h"
#include "libscreen/libscreen.h"
#include "patchlib/patch_library.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "tests/support/headless_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char* const words[] = {"Brass", "Strings", "Pad",   "Bass",  "Lead",  "Organ",
                             "Bell",  "Choir",   "Sweep", "Pluck", "Piano", "Noise",
                             "Sync",  "Clav",    "Flute", "Wind"};

// A body of its own for each k, within the synthesizer's ranges.
tw::PatchBody body_of(std::int64_t k) {
    tw::PatchBody b{};
    for (int d = 0; d < 16; ++d)
        b[std::size_t(d)] = std::uint8_t((k >> (7 * (d % 3))) % 128 + d) & 0x7F;
    b[0] = std::uint8_t(k % 128);
    b[1] = std::uint8_t((k / 128) % 128);
    b[2] = std::uint8_t((k / 16384) % 128);
    b[16] = std::uint8_t(0x01 | (k % 2 ? 0x10 : 0x08));
    b[17] = std::uint8_t(k % 32);
    return b;
}

bool make_library(const std::string& path, std::int64_t want) {
    std::string error;
    auto lib = tw::PatchLibrary::open(path, tw::PatchLibrary::Access::read_write, error);
    std::int64_t have = 0;
    if (!lib || !lib->count(have, error)) {
        std::fprintf(stderr, "bench_library_screen: %s\n", error.c_str());
        return false;
    }
    if (have >= want) return true;
    std::printf("making %s: %lld patches ...\n", path.c_str(), (long long)want);
    std::fflush(stdout);
    const auto start = Clock::now();
    for (std::int64_t k = have; k < want;) {
        if (!lib->begin(error)) break;
        for (std::int64_t end = std::min(want, k + 20000); k < end; ++k) {
            tw::PatchPlace place;
            place.kind = tw::PatchPlace::in_slot;
            place.file = "/bench/bank" + std::to_string(k / 128) + ".syx";
            place.slot = int(k % 128);
            tw::PatchLibrary::Added added;
            const std::string name = std::string(words[k % 16]) + " " + std::to_string(k + 1);
            if (!lib->add(body_of(k), place, name, false, added, error)) break;
        }
        if (!error.empty() || !lib->commit(error)) break;
    }
    if (!error.empty()) {
        std::fprintf(stderr, "bench_library_screen: %s\n", error.c_str());
        return false;
    }
    std::printf("made in %.0f s\n", std::chrono::duration<double>(Clock::now() - start).count());
    return true;
}

// The headless host, timing from a key's arrival to the next wait.
class TimingHost : public tw::HeadlessHost {
  public:
    std::function<void()> on_wait;

  protected:
    void block(std::int64_t deadline_us) override {
        if (on_wait) on_wait();
        tw::HeadlessHost::block(deadline_us);
    }
};

struct Key {
    const char* what; // the class of key it is timed under
    std::uint8_t code;
    bool extended;
};

} // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : "/tmp/tw-bench-library.sqlite";
    const std::int64_t patches = argc > 2 ? std::atoll(argv[2]) : 1'000'000;
    if (!make_library(path, patches)) return 2;

    tw::LibraryPort port(path);
    if (!port.opened()) {
        std::fprintf(stderr, "bench_library_screen: %s\n", port.open_error().c_str());
        return 2;
    }
    TimingHost host;
    auto pc = std::make_unique<tw::Pc>(host, tw::PcDesc{nullptr, nullptr, &port});
    tw::state_reset();
    int driver = 3, mode = 1;
    tw::initgraph(&driver, &mode, "");

    std::map<std::string, std::vector<double>> times; // ms, by class
    const char* pending = nullptr;
    Clock::time_point t0;
    host.on_wait = [&] {
        if (!pending) return;
        times[pending].push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        pending = nullptr;
    };
    std::int64_t at = 0;
    auto press = [&](const Key& k) {
        at += 1000;
        host.at(at, [&, k] {
            pending = k.what;
            t0 = Clock::now();
            if (k.extended)
                pc->keyboard.push_extended(k.code);
            else
                pc->keyboard.push(k.code);
        });
    };
    // The screen opened on the page that begins with patch `first` (1: the first).
    auto screen = [&](tw::LibraryId first, const std::vector<Key>& keys) {
        tw::browse = tw::Browse{};
        tw::browse.top = long(first - 1);
        tw::browse.rows.resize(1);
        tw::browse.rows[0].id = first;
        at = host.now_us();
        for (const Key& k : keys)
            press(k);
        press({nullptr, tw::KEY_ESC, false});
        t0 = Clock::now();
        pending = "open the screen";
        tw::libscreen();
    };

    std::vector<Key> near_start, near_end, typing;
    near_start.insert(near_start.end(), 40,
                      Key{"Down (the cursor, or a row scrolled)", tw::SCAN_DOWN, true});
    near_start.insert(near_start.end(), 20, Key{"PgDn near the start", tw::SCAN_PAGE_DOWN, true});
    near_start.insert(near_start.end(), 20, Key{"PgUp near the start", tw::SCAN_PAGE_UP, true});
    near_end.insert(near_end.end(), 20, Key{"PgUp near the end", tw::SCAN_PAGE_UP, true});
    near_end.insert(near_end.end(), 20, Key{"PgDn near the end", tw::SCAN_PAGE_DOWN, true});
    near_end.insert(near_end.end(), 20, Key{"Down near the end", tw::SCAN_DOWN, true});
    for (const char* w : {"brass", "st", "pad 99"}) {
        for (const char* ch = w; *ch; ++ch)
            typing.push_back({"a letter of the words", std::uint8_t(*ch), false});
        typing.push_back({"PgDn in what the words found", tw::SCAN_PAGE_DOWN, true});
        for (const char* ch = w; *ch; ++ch)
            typing.push_back({"Backspace", tw::KEY_BACKSPACE, false});
    }
    // The patches like one (F5): the whole library's bodies read and the
    // nearest kept, for F5 and each page after it.
    std::vector<Key> liking;
    liking.push_back({"Down", tw::SCAN_DOWN, true});
    liking.push_back({"F5: the patches like one", tw::SCAN_F5, true});
    liking.insert(liking.end(), 5, Key{"PgDn in the like list", tw::SCAN_PAGE_DOWN, true});
    liking.push_back({"F5: all the patches again", tw::SCAN_F5, true});
    for (int round = 0; round < 3; ++round) {
        screen(1, near_start);
        screen(patches - 20 * 27, near_end);
        screen(1, typing);
        screen(patches / 2, liking);
    }
    pc.reset();

    bool ok = true;
    std::printf("%-40s %6s %9s %9s %9s\n", "key", "count", "median", "p90", "largest");
    for (const auto& [what, ms] : times) {
        const tw::bench::Spread s = tw::bench::spread(ms);
        std::printf("%-40s %6zu %6.2f ms %6.2f ms %6.2f ms\n", what.c_str(), ms.size(), s.median,
                    s.p90, s.largest);
        ok = ok && s.largest <= 16.0;
    }
    std::printf("goal: every key within 16 ms: %s\n", ok ? "met" : "NOT met");
    return ok ? 0 : 1;
}
