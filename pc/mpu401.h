// The MPU-401 MIDI interface at 0x330 (data) and 0x331 (status and command),
// in front of a MidiTransport. It keeps the editor's count of 255 status reads
// per wait meaningful on a fast machine: a read that finds nothing sleeps in
// the host's wait instead of spinning, and one read of the editor gathers
// exactly one MIDI message, because the interface knows where messages end.
#pragma once

#include "pc/midi_framer.h"
#include "pc/midi_transport.h"
#include "pc/ports.h"

#include <cstdint>
#include <deque>

namespace tw {

class Host;

constexpr int MPU401_DATA_PORT = 0x330;
constexpr int MPU401_STATUS_PORT = 0x331;
constexpr int MPU401_POLL_LIMIT = 255; // status reads in one wait of the editor
constexpr std::int64_t MPU401_BYTE_GAP_US =
    50'000; // an unfinished message waits this long for its next byte
constexpr std::int64_t MPU401_FIRST_BYTE_US =
    250'000; // after UART mode, the longest idle sleep until a first byte
// Bytes of one message the interface keeps: what the editor's receive buffer
// holds. Of a longer System Exclusive message only the length is counted.
constexpr std::size_t MPU401_MESSAGE_KEEP = 1000;

class Keyboard;
class Ports;

class Mpu401 : public PortDevice {
  public:
    // At its power-on state without a transport, attached at both ports.
    Mpu401(Host& host, Ports& ports, Keyboard& keyboard);
    ~Mpu401() override; // detached from its ports
    Mpu401(const Mpu401&) = delete;
    Mpu401& operator=(const Mpu401&) = delete;

    // Puts a transport behind the interface, also while the editor runs (a
    // port reopened); nullptr makes it silent. A transport put in while UART
    // mode is on is told so.
    void connect(MidiTransport* t);

    std::uint8_t in(int port) override;
    void out(int port, std::uint8_t value) override;

    MidiTransport* transport = nullptr;       // behind MIDI in and out; nullptr: a silent interface
    bool uart = false;                        // UART mode: MIDI bytes pass the data port both ways
    bool ack = false;                         // a command's acknowledge waits at the data port
    std::deque<std::uint8_t> fifo;            // bytes taken from the transport, not read yet
    MidiFramer in_frame{MPU401_MESSAGE_KEEP}; // where the messages read at the data port end
    MidiFramer out_frame{MPU401_MESSAGE_KEEP}; // bytes written, gathered into whole messages
    int wait_reads = 0;                        // status reads in the reader's current wait, 0..254
    bool last_empty = false;                   // the last status read in this wait reported nothing
    bool ending = false;                       // report nothing until the reader's wait has run out
    bool given_up = false; // the unfinished message was given up: no more waiting for it
    std::int64_t first_byte_deadline =
        -1;                         // the bound of the idle sleep until the first byte; < 0: none
    std::uint8_t last = 0xFF;       // the last byte read at the data port
    std::uint64_t status_reads = 0; // counts for tests and benchmarks
    int answered = 0;         // reads of this wait answered at the status port in advance (ports.h)
    std::uint64_t sleeps = 0; // host waits made in status reads

  private:
    bool byte_ready();
    std::uint8_t report(bool waiting);
    std::uint8_t end_read();
    std::uint8_t offer();
    std::uint8_t wait_for_rest();
    std::uint8_t idle_until_first_byte(bool first_read);
    std::uint8_t idle(bool first_read);
    void take_answered_reads();
    std::uint8_t status_read();
    void new_wait();
    std::uint8_t data_read();
    void data_write(std::uint8_t v);
    void command(std::uint8_t v);

    Host& host_;         // the wait a status read sleeps in, the clock that bounds it
    Ports& ports_;       // where it is attached and answers reads in advance
    Keyboard& keyboard_; // a key waiting keeps a status read from sleeping
};

} // namespace tw
