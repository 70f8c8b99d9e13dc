// The port routines of the MPU-401: every wait is a count of status reads.
#include "midi/io401.h"

#include "pc/pc.h"

namespace tw {

namespace {

constexpr long FIRST_BYTE_WAIT_MS = 250; // initmpu's last wait without a synthesizer

// Waits within the poll limit for `bit` of the status port to clear: at most
// POLL_LIMIT reads, the last one with the counter at 1, no pause between them.
bool wait_clear(std::uint8_t bit) {
    int count = POLL_LIMIT;
    do {
        if (!(inportb(MPU_STAT) & bit)) return true;
    } while (--count >= 1);
    return false;
}

} // namespace

// Interrupts are off from just before the command is written until its answer
// has been read, so no handler can take the acknowledge first.
std::int16_t putcmd(std::uint8_t command) {
    if (!wait_clear(MPU_DRR)) {
        enable();
        return -1;
    }
    disable();
    outportb(MPU_STAT, command);
    if (!wait_clear(MPU_DSR)) {
        enable();
        return -1;
    }
    std::uint8_t answer = inportb(MPU_DATA);
    enable();
    return answer == MPU_ACK ? MPU_ACK : -1;
}

std::int16_t getdata() {
    if (!wait_clear(MPU_DSR)) return -1;
    return inportb(MPU_DATA);
}

std::int16_t putdata(std::uint8_t value) {
    if (!wait_clear(MPU_DRR)) return -1;
    outportb(MPU_DATA, value);
    return value;
}

// The final wait ends at the interface's first byte, which is discarded, or
// when none has come within FIRST_BYTE_WAIT_MS of asking for UART mode, so
// that start-up goes on without a synthesizer or without an interface.
void initmpu() {
    putcmd(MPU_RESET);
    getdata();
    long start = millis();
    putcmd(MPU_UART);
    while (getdata() == -1 && millis() - start < FIRST_BYTE_WAIT_MS) {
    }
}

} // namespace tw
