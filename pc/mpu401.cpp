#include "pc/mpu401.h"

#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/midi_wire.h"
#include "pc/ports.h"

namespace tw {

namespace {

constexpr std::uint8_t CMD_RESET = 0xFF;
constexpr std::uint8_t CMD_UART = 0x3F;
constexpr std::uint8_t ACK = 0xFE;
constexpr std::uint8_t NOTHING_WAITING = 0x80; // status bit 7; bit 6 (cannot accept) is never set
constexpr std::uint8_t BYTE_WAITING = 0x00;

} // namespace

Mpu401::Mpu401(Host& host, Ports& ports, Keyboard& keyboard)
    : host_(host), ports_(ports), keyboard_(keyboard) {
    ports_.attach(MPU401_DATA_PORT, this);
    ports_.attach(MPU401_STATUS_PORT, this);
}

Mpu401::~Mpu401() {
    ports_.attach(MPU401_DATA_PORT, nullptr);
    ports_.attach(MPU401_STATUS_PORT, nullptr);
}

void Mpu401::connect(MidiTransport* t) {
    transport = t;
    if (t && uart) t->uart_mode(true);
}

// True when the next received byte is at the front of the FIFO. Outside UART
// mode received bytes never reach the data port: they are dropped. Timing
// clock and active sensing are dropped always, as MIDI libraries do.
bool Mpu401::byte_ready() {
    std::uint8_t b = 0;
    if (!uart) {
        fifo.clear();
        while (transport && transport->receive(b)) {
        }
        return false;
    }
    while (fifo.empty()) {
        if (!transport || !transport->receive(b)) return false;
        // A realtime byte (start, stop, reset ...) may come between any two bytes
        // on the wire; inside a message it would shift the bytes after it in
        // mdata, so there it is dropped like the clock.
        if (is_clock_or_sensing(b) || (is_realtime(b) && in_frame.in_message())) continue;
        fifo.push_back(b);
    }
    return true;
}

std::uint8_t Mpu401::report(bool waiting) {
    last_empty = !waiting;
    return waiting ? BYTE_WAITING : NOTHING_WAITING;
}

// Ends the reader's read: nothing is reported for the rest of its wait.
std::uint8_t Mpu401::end_read() {
    ending = true;
    return report(false);
}

// A byte is ready. A status byte that cuts an unfinished message short ends
// the read first, so that the new message starts a read of its own.
std::uint8_t Mpu401::offer() {
    std::uint8_t b = fifo.front();
    bool status = is_status(b) && !is_realtime(b);
    bool ends_sysex = b == SYSEX_END && in_frame.in_sysex();
    if (status && !ends_sysex && in_frame.in_message() && !given_up) {
        given_up = true;
        return end_read();
    }
    return report(true);
}

// An unfinished message waits for its next byte as long as a byte may take
// through USB or a serial line; then it is given up and the reader keeps what
// it has. Bytes that came in time but still wait in the device, because the
// thread that reads it was held up, are taken first: they are no gap.
std::uint8_t Mpu401::wait_for_rest() {
    std::int64_t deadline = host_.now_us() + MPU401_BYTE_GAP_US;
    while (host_.now_us() < deadline && !host_.quitting()) {
        host_.wait(deadline);
        ++sleeps;
        if (byte_ready()) return offer();
    }
    if (transport) {
        transport->take_held();
        if (byte_ready()) return offer();
    }
    given_up = true;
    return end_read();
}

// After UART mode was entered and before any byte came, the idle sleep is
// bounded, so that the editor's wait for the first byte ends without a
// synthesizer. Keys do not end it: the editor does not read them there.
std::uint8_t Mpu401::idle_until_first_byte(bool first_read) {
    if (first_read) return report(false);
    if (host_.now_us() < first_byte_deadline && !host_.quitting()) {
        host_.wait(first_byte_deadline);
        ++sleeps;
        if (byte_ready()) return offer();
    }
    if (host_.now_us() >= first_byte_deadline || host_.quitting()) {
        first_byte_deadline = -1;
        return end_read();
    }
    return report(false);
}

// Nothing waiting. The first read of a wait answers at once (a writer waiting
// for bit 6 reads only once); a reader that asks again sleeps until a key, a
// window event or a MIDI byte. While a key waits it is not put to sleep, so
// its wait runs out and the editor takes the key.
std::uint8_t Mpu401::idle(bool first_read) {
    if (first_byte_deadline >= 0) return idle_until_first_byte(first_read);
    if (first_read || keyboard_.waiting() || host_.quitting()) return report(false);
    host_.wait(-1);
    ++sleeps;
    if (byte_ready()) return offer();
    return report(false);
}

// The reads that the status port answered by itself since the last access
// count as made: the wait moves on by them, and ends when they were its last.
void Mpu401::take_answered_reads() {
    if (answered == 0) return;
    const int made = answered - ports_.end_run(MPU401_STATUS_PORT);
    answered = 0;
    if (made > 0) last_empty = true; // each reported nothing
    wait_reads += made;
    if (wait_reads >= MPU401_POLL_LIMIT) {
        wait_reads = 0;
        ending = false;
    }
}

std::uint8_t Mpu401::status_read() {
    ++status_reads;
    bool first_read = wait_reads == 0 || !last_empty;
    if (++wait_reads >= MPU401_POLL_LIMIT) wait_reads = 0;
    bool wait_over = wait_reads == 0; // this is the last read the reader makes
    std::uint8_t s = 0;
    if (ack)
        s = report(true);
    else if (ending)
        s = report(false);
    else if (byte_ready())
        s = offer();
    else if (!uart)
        s = report(false); // nothing can arrive
    else if (in_frame.in_message() && !given_up)
        s = wait_for_rest();
    else
        s = idle(first_read);
    if (wait_over) ending = false;
    // The read is over: every further read of this wait reports nothing, as
    // this one did, whatever arrives, until the wait has had all its reads.
    if (ending && !ack) {
        answered = MPU401_POLL_LIMIT - wait_reads;
        ports_.answer_reads(MPU401_STATUS_PORT, NOTHING_WAITING, answered, &status_reads);
    }
    return s;
}

// Any access but a status read starts a new wait of the reader.
void Mpu401::new_wait() {
    wait_reads = 0;
    last_empty = false;
    ending = false;
}

std::uint8_t Mpu401::data_read() {
    new_wait();
    if (ack) {
        ack = false;
        last = ACK;
        return ACK;
    }
    if (!byte_ready()) return last;
    std::uint8_t b = fifo.front();
    fifo.pop_front();
    in_frame.feed(b);
    given_up = false;
    first_byte_deadline = -1;
    last = b;
    // After a message's last byte (or a byte that belongs to none) the
    // reader's next wait times out: its read holds exactly one message.
    if (!in_frame.in_message()) ending = true;
    return b;
}

void Mpu401::data_write(std::uint8_t v) {
    new_wait();
    if (!uart) return;
    // A message longer than the interface keeps cannot go out whole: it is dropped.
    if (out_frame.feed(v) && !out_frame.truncated() && transport)
        transport->send(out_frame.msg().data(), out_frame.msg().size());
}

void Mpu401::command(std::uint8_t v) {
    new_wait();
    if (v == CMD_RESET) {
        bool was_uart = uart;
        uart = false;
        fifo.clear();
        in_frame.reset();
        out_frame.reset();
        given_up = false;
        first_byte_deadline = -1;
        ack = true;
        if (transport && was_uart) transport->uart_mode(false);
        return;
    }
    if (v == CMD_UART) {
        ack = true;
        if (uart) return;
        byte_ready(); // drops what came before UART mode
        uart = true;
        in_frame.reset();
        out_frame.reset();
        given_up = false;
        first_byte_deadline = host_.now_us() + MPU401_FIRST_BYTE_US;
        if (transport) transport->uart_mode(true);
        return;
    }
    // The card acknowledges its other commands outside UART mode and ignores
    // them in it; then the writer's wait for the acknowledge times out at once.
    if (!uart)
        ack = true;
    else
        ending = true;
}

std::uint8_t Mpu401::in(int port) {
    take_answered_reads();
    return port == MPU401_STATUS_PORT ? status_read() : data_read();
}

void Mpu401::out(int port, std::uint8_t value) {
    take_answered_reads();
    if (port == MPU401_STATUS_PORT)
        command(value);
    else
        data_write(value);
}

} // namespace tw
