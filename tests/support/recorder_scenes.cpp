/*
 * Builds streams of patch dumps mixed with other MIDI traffic and plays them through a receiver.
 * One scene writes them to a FIFO as fast as it accepts them and then bounds what is left unread.
 * The other delivers them on the simulated clock while the library screen is open. Both number
 * their dumps, so each body can be told from the rest.
 */
#include "tests/support/recorder_scenes.h"

#include "host/midi/midi_receive_queue.h"
#include "mainloop/mainloop.h"
#include "pc/keyboard.h"
#include "tests/support/e2e_process.h"
#include "tests/support/library_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace tw::test {

Bytes numbered_dump(int k, int slot) {
    Bytes d = {0xF0, 0x41, 0x30, 0x00, std::uint8_t(slot)};
    // Even sliders carry the low seven bits of k, odd ones the next seven, each XORed with its
    // index: k = 130 gives 2, 0, 0, 2 first. Values stay below 0x80, as MIDI data must.
    for (int s = 0; s < 16; ++s)
        d.push_back(std::uint8_t((k >> (s % 2 ? 7 : 0)) & 0x7F) ^ std::uint8_t(s));
    d.insert(d.end(), {0x51, 0x18, 0xF7});
    return d;
}

std::size_t write_dumps_among_flood(int fd, int dumps) {
    Bytes flood; // notes on and off, program changes: 4 KB between two dumps
    while (flood.size() < 4096)
        flood.insert(flood.end(), {0x90, 0x3C, 0x40, 0x80, 0x3C, 0x00, 0xC0, 0x05});
    std::size_t written = 0;
    for (int k = 0; k < dumps; ++k) {
        Bytes chunk = numbered_dump(k, k % 128);
        chunk.insert(chunk.end(), flood.begin(), flood.end());
        if (::write(fd, chunk.data(), chunk.size()) != ssize_t(chunk.size())) {
            ADD_FAILURE() << "dump " << k << " not written whole";
            break;
        }
        written += chunk.size();
    }
    return written;
}

void dumps_among_flood_until(const std::string& fifo, int dumps, MidiTransport& front,
                             const std::function<bool()>& landed) {
    // Opening a FIFO for writing blocks until some reader has it open.
    const int out = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(out, 0);
    const std::size_t written = write_dumps_among_flood(out, dumps);
    ::close(out);
    // Without far more traffic than the limit, the bound below would prove nothing.
    ASSERT_GT(written, 16 * MIDI_RECEIVE_LIMIT);
    EXPECT_TRUE(poll_until(landed, std::chrono::seconds(30)));
    std::size_t read = 0;
    std::uint8_t byte = 0;
    while (front.receive(byte))
        ++read;
    EXPECT_LE(read, MIDI_RECEIVE_LIMIT);
}

void dumps_while_library_screen_open(MidiTransport& front, ScriptTransport& port,
                                     PatchLibraryPort& screen_library,
                                     const std::function<void()>& at_screen) {
    reset_pc(&front, nullptr, &screen_library);
    int driver = 3, gmode = 1;
    initgraph(&driver, &gmode, "");
    pc().keyboard.push(' '); // leaves the intro

    constexpr std::int64_t SECOND = 1'000'000;
    // The screen opens at 2 s; the dumps come at the wire's pace from 2.25 s, among notes.
    Bytes stream;
    for (int k = 0; k < 20; ++k) {
        const Bytes d = numbered_dump(k, k);
        stream.insert(stream.end(), d.begin(), d.end());
        stream.insert(stream.end(), {0x90, 0x40, 0x50, 0x80, 0x40, 0x00});
    }
    // These 600 bytes must all arrive before the check at 3 s.
    const std::int64_t last = port.paced(2 * SECOND + SECOND / 4, stream);
    ASSERT_LT(last, 3 * SECOND);
    // Each step comes a second after the last: the screen opens at 2 s, Esc follows at 4 s and F1
    // at 5 s.
    Script(SECOND)
        .key(ext(SCAN_SHIFT_F2))
        .then([&] {
            EXPECT_TRUE(text_at(1, 10, 0, "Find Words = ", color::light_red));
            at_screen();
        })
        .key({27})
        .key(ext(SCAN_F1));
    EXPECT_EQ(editor_main(), 0);
}

} // namespace tw::test
