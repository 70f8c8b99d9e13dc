// Arbitrary MIDI byte streams through the emulated MPU-401 into getmidi and
// the main loop's handling of what it read, with a few command keys typed
// in between. Input: one mode byte, then the bytes arriving at MIDI in.
//   bits 0-1  timing: 0 all at once, 1 the wire rate (320 us a byte),
//             2 a 60 ms pause after every 7th byte (longer than the interface
//             waits for the rest of a message), 3 a 30 ms pause after each byte
//   bits 2-4  a key typed repeatedly: none, F3, F4, F5, F6, F8, Up, 'a'
//   bits 5-6  how far apart that key is typed: 1, 3, 7 or 20 ms
//   bit 7     start as the program does (initmpu takes the first byte away)
#include "display/display.h"
#include "midi/io401.h"
#include "tests/fuzz/fuzz_pc.h"
#include "tests/support/pc_reset.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace tw;
using namespace tw::fuzz;

constexpr int MAX_TURNS = 4000;
constexpr int KEY_REPEATS = 6;

struct Key {
    bool extended;
    std::uint8_t code;
};
constexpr Key keys[8] = {{false, 0}, {true, 61}, {true, 62}, {true, 63},
                         {true, 64}, {true, 66}, {true, 72}, {false, 'a'}};
constexpr std::int64_t key_gap_us[4] = {1'000, 3'000, 7'000, 20'000};

void schedule_input(test::ScriptTransport& t, std::uint8_t mode, const std::uint8_t* bytes, std::size_t n) {
    std::int64_t at = 1'000;
    for (std::size_t k = 0; k < n; ++k) {
        t.at(at, {bytes[k]});
        switch (mode & 3) {
        case 0:
            break;
        case 1:
            at += 320;
            break;
        case 2:
            at += (k % 7 == 6) ? 60'000 : 320;
            break;
        default:
            at += 30'000;
            break;
        }
    }
}

void schedule_keys(std::uint8_t mode) {
    Key key = keys[(mode >> 2) & 7];
    if (!key.extended && key.code == 0) return;
    std::int64_t gap = key_gap_us[(mode >> 5) & 3];
    for (int k = 1; k <= KEY_REPEATS; ++k)
        headless_host().at(k * gap, [key] {
            if (key.extended)
                test::pc().keyboard.push_extended(key.code);
            else
                test::pc().keyboard.push(key.code);
        });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t n) {
    if (n == 0) return 0;
    test::ScriptTransport t;
    power_on(&t);
    std::uint8_t mode = bytes[0];
    schedule_input(t, mode, bytes + 1, n - 1);
    schedule_keys(mode);
    try {
        if (mode & 0x80)
            initmpu();
        else
            uart_mode();
        setvisualpage(0);
        getpatch();
        run_turns(t, MAX_TURNS);
    } catch (const HeadlessStall&) {
        // Nothing more arrives and no key is typed: the input is used up.
    }
    check_state();
    for (const Bytes& m : t.sent)
        if (m.empty() || m.size() > 1000) violated("an outgoing message of odd length");
    return 0;
}
