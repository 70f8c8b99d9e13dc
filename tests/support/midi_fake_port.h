// A scriptable stand-in for the card at 0x330/0x331, for tests of the port
// routines: which status reads report bit 6 or bit 7, the bytes waiting at
// the data port, an answer that a command brings, and every access recorded.
#pragma once

#include "pc/ports.h"
#include "tests/support/pc_reset.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace tw::test {

struct FakePort : PortDevice {
    struct Write {
        int port;
        std::uint8_t value;
        bool interrupts; // the interrupt flag when the byte was written
        bool operator==(const Write&) const = default;
    };

    // Status reads are numbered from 1 over the whole test.
    int busy_until = 0; // reads 1..busy_until report bit 6 set (cannot accept)
    int ready_from = 1; // from this read on, bit 7 clears while a byte waits; 0: never
    int answer = -1;    // >= 0: the byte a command brings to the data port
    std::deque<std::uint8_t> waiting; // bytes at the data port
    int status_reads = 0;
    int data_reads = 0;
    std::vector<Write> writes;

    std::uint8_t in(int port) override {
        if (port == 0x331) {
            ++status_reads;
            std::uint8_t s = 0;
            if (status_reads <= busy_until) s |= 0x40;
            bool ready = ready_from > 0 && status_reads >= ready_from && !waiting.empty();
            if (!ready) s |= 0x80;
            return s;
        }
        ++data_reads;
        if (waiting.empty()) return 0xFF;
        std::uint8_t b = waiting.front();
        waiting.pop_front();
        return b;
    }
    void out(int port, std::uint8_t value) override {
        writes.push_back({port, value, test::pc().ports.interrupts});
        if (port == 0x331 && answer >= 0) waiting.push_back(static_cast<std::uint8_t>(answer));
    }
    void install() {
        test::pc().ports.attach(0x330, this);
        test::pc().ports.attach(0x331, this);
    }
};

} // namespace tw::test
