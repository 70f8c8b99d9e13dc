#include "platform/mpu401.h"

#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/ports.h"

namespace tw {


namespace {

Host& on_host() { return pc_host("MPU-401"); }

constexpr std::uint8_t CMD_RESET = 0xFF;
constexpr std::uint8_t CMD_UART = 0x3F;
constexpr std::uint8_t ACK = 0xFE;
constexpr std::uint8_t NOTHING_WAITING = 0x80; // status bit 7; bit 6 (cannot accept) is never set
constexpr std::uint8_t BYTE_WAITING = 0x00;
constexpr std::uint8_t TIMING_CLOCK = 0xF8;
constexpr std::uint8_t ACTIVE_SENSING = 0xFE;
constexpr std::uint8_t SYSEX_END = 0xF7;

// True when the next received byte is at the front of the FIFO. Outside UART
// mode received bytes never reach the data port: they are dropped. Timing
// clock and active sensing are dropped always, as MIDI libraries do.
bool byte_ready() {
    std::uint8_t b = 0;
    if (!mpu.uart) {
        mpu.fifo.clear();
        while (mpu.transport && mpu.transport->receive(b)) {
        }
        return false;
    }
    while (mpu.fifo.empty()) {
        if (!mpu.transport || !mpu.transport->receive(b)) return false;
        // A realtime byte (start, stop, reset ...) may come between any two bytes
        // on the wire; inside a message it would shift the bytes after it in
        // mdata, so there it is dropped like the clock.
        bool realtime = b >= 0xF8;
        if (b == TIMING_CLOCK || b == ACTIVE_SENSING || (realtime && mpu.in.in_message())) continue;
        mpu.fifo.push_back(b);
    }
    return true;
}

std::uint8_t report(bool waiting) {
    mpu.last_empty = !waiting;
    return waiting ? BYTE_WAITING : NOTHING_WAITING;
}

// Ends the reader's read: nothing is reported for the rest of its wait.
std::uint8_t end_read() {
    mpu.ending = true;
    return report(false);
}

// A byte is ready. A status byte that cuts an unfinished message short ends
// the read first, so that the new message starts a read of its own.
std::uint8_t offer() {
    std::uint8_t b = mpu.fifo.front();
    bool status = b >= 0x80 && b < 0xF8;
    bool ends_sysex = b == SYSEX_END && mpu.in.in_sysex();
    if (status && !ends_sysex && mpu.in.in_message() && !mpu.given_up) {
        mpu.given_up = true;
        return end_read();
    }
    return report(true);
}

// An unfinished message waits for its next byte as long as a byte may take
// through USB or a serial line; then it is given up and the reader keeps what
// it has. Bytes that came in time but still wait in the device, because the
// thread that reads it was held up, are taken first: they are no gap.
std::uint8_t wait_for_rest() {
    std::int64_t deadline = on_host().now_us() + MPU401_BYTE_GAP_US;
    while (on_host().now_us() < deadline && !on_host().quitting()) {
        on_host().wait(deadline);
        ++mpu.sleeps;
        if (byte_ready()) return offer();
    }
    if (mpu.transport) {
        mpu.transport->take_held();
        if (byte_ready()) return offer();
    }
    mpu.given_up = true;
    return end_read();
}

// After UART mode was entered and before any byte came, the idle sleep is
// bounded, so that the editor's wait for the first byte ends without a
// synthesizer. Keys do not end it: the editor does not read them there.
std::uint8_t idle_until_first_byte(bool first_read) {
    if (first_read) return report(false);
    if (on_host().now_us() < mpu.first_byte_deadline && !on_host().quitting()) {
        on_host().wait(mpu.first_byte_deadline);
        ++mpu.sleeps;
        if (byte_ready()) return offer();
    }
    if (on_host().now_us() >= mpu.first_byte_deadline || on_host().quitting()) {
        mpu.first_byte_deadline = -1;
        return end_read();
    }
    return report(false);
}

// Nothing waiting. The first read of a wait answers at once (a writer waiting
// for bit 6 reads only once); a reader that asks again sleeps until a key, a
// window event or a MIDI byte. While a key waits it is not put to sleep, so
// its wait runs out and the editor takes the key.
std::uint8_t idle(bool first_read) {
    if (mpu.first_byte_deadline >= 0) return idle_until_first_byte(first_read);
    if (first_read || key_waiting() || on_host().quitting()) return report(false);
    on_host().wait(-1);
    ++mpu.sleeps;
    if (byte_ready()) return offer();
    return report(false);
}

// The reads that the status port answered by itself since the last access
// count as made: the wait moves on by them, and ends when they were its last.
void take_answered_reads() {
    if (mpu.answered == 0) return;
    const int made = mpu.answered - end_port_run(MPU401_STATUS_PORT);
    mpu.answered = 0;
    if (made > 0) mpu.last_empty = true; // each reported nothing
    mpu.wait_reads += made;
    if (mpu.wait_reads >= MPU401_POLL_LIMIT) {
        mpu.wait_reads = 0;
        mpu.ending = false;
    }
}

std::uint8_t status_read() {
    ++mpu.status_reads;
    bool first_read = mpu.wait_reads == 0 || !mpu.last_empty;
    if (++mpu.wait_reads >= MPU401_POLL_LIMIT) mpu.wait_reads = 0;
    bool wait_over = mpu.wait_reads == 0; // this is the last read the reader makes
    std::uint8_t s = 0;
    if (mpu.ack)
        s = report(true);
    else if (mpu.ending)
        s = report(false);
    else if (byte_ready())
        s = offer();
    else if (!mpu.uart)
        s = report(false); // nothing can arrive
    else if (mpu.in.in_message() && !mpu.given_up)
        s = wait_for_rest();
    else
        s = idle(first_read);
    if (wait_over) mpu.ending = false;
    // The read is over: every further read of this wait reports nothing, as
    // this one did, whatever arrives, until the wait has had all its reads.
    if (mpu.ending && !mpu.ack) {
        mpu.answered = MPU401_POLL_LIMIT - mpu.wait_reads;
        answer_port_reads(MPU401_STATUS_PORT, NOTHING_WAITING, mpu.answered, &mpu.status_reads);
    }
    return s;
}

// Any access but a status read starts a new wait of the reader.
void new_wait() {
    mpu.wait_reads = 0;
    mpu.last_empty = false;
    mpu.ending = false;
}

std::uint8_t data_read() {
    new_wait();
    if (mpu.ack) {
        mpu.ack = false;
        mpu.last = ACK;
        return ACK;
    }
    if (!byte_ready()) return mpu.last;
    std::uint8_t b = mpu.fifo.front();
    mpu.fifo.pop_front();
    mpu.in.feed(b);
    mpu.given_up = false;
    mpu.first_byte_deadline = -1;
    mpu.last = b;
    // After a message's last byte (or a byte that belongs to none) the
    // reader's next wait times out: its read holds exactly one message.
    if (!mpu.in.in_message()) mpu.ending = true;
    return b;
}

void data_write(std::uint8_t v) {
    new_wait();
    if (!mpu.uart) return;
    // A message longer than the interface keeps cannot go out whole: it is dropped.
    if (mpu.out.feed(v) && !mpu.out.truncated() && mpu.transport)
        mpu.transport->send(mpu.out.msg().data(), mpu.out.msg().size());
}

void command(std::uint8_t v) {
    new_wait();
    if (v == CMD_RESET) {
        bool was_uart = mpu.uart;
        mpu.uart = false;
        mpu.fifo.clear();
        mpu.in.reset();
        mpu.out.reset();
        mpu.given_up = false;
        mpu.first_byte_deadline = -1;
        mpu.ack = true;
        if (mpu.transport && was_uart) mpu.transport->uart_mode(false);
        return;
    }
    if (v == CMD_UART) {
        mpu.ack = true;
        if (mpu.uart) return;
        byte_ready(); // drops what came before UART mode
        mpu.uart = true;
        mpu.in.reset();
        mpu.out.reset();
        mpu.given_up = false;
        mpu.first_byte_deadline = on_host().now_us() + MPU401_FIRST_BYTE_US;
        if (mpu.transport) mpu.transport->uart_mode(true);
        return;
    }
    // The card acknowledges its other commands outside UART mode and ignores
    // them in it; then the writer's wait for the acknowledge times out at once.
    if (!mpu.uart)
        mpu.ack = true;
    else
        mpu.ending = true;
}

struct Mpu401Ports : PortDevice {
    std::uint8_t in(int port) override {
        take_answered_reads();
        return port == MPU401_STATUS_PORT ? status_read() : data_read();
    }
    void out(int port, std::uint8_t value) override {
        take_answered_reads();
        if (port == MPU401_STATUS_PORT)
            command(value);
        else
            data_write(value);
    }
};

Mpu401Ports mpu_ports;

} // namespace

void mpu401_reset() {
    mpu = Mpu401{};
    register_port(MPU401_DATA_PORT, &mpu_ports);
    register_port(MPU401_STATUS_PORT, &mpu_ports);
}


void mpu401_connect(MidiTransport* t) {
    if (t != mpu.transport) the_pc.audition.forget(); // its notes were struck on the old one
    mpu.transport = t;
    if (t && mpu.uart) t->uart_mode(true);
}

} // namespace tw
