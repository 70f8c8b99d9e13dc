// MIDI on any byte-stream device: an ALSA raw MIDI device (/dev/snd/midiC*D*),
// a serial port, a FIFO or a pseudo-terminal. A reader thread waits on the
// device and queues what arrives; when the device goes away (a hang-up, an
// unplugged interface) it is reopened at the same path, once a second.
#pragma once

#include "host/midi/midi_direction.h"
#include "host/midi/midi_receive_queue.h"
#include "pc/midi_transport.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace tw {

class Host;

constexpr int RAW_REOPEN_INTERVAL_MS = 1000; // between attempts while the device is gone
constexpr int RAW_WRITE_WAIT_MS = 100;       // how long a full device may hold up a message

class RawTransport : public MidiTransport, public MidiHostWait {
  public:
    // nullptr and one line in `error` when the path cannot be opened or is no
    // device. `notice` gets a line for standard error when the device cannot
    // carry both directions (a FIFO is read only). `on_event` runs on the
    // reader thread after bytes arrived or the connection changed (default:
    // wake `host`; `host` may be nullptr, and then nothing is woken).
    static std::unique_ptr<RawTransport> open(Host* host, const std::string& path,
                                              MidiDirection dir, std::string& error,
                                              std::string& notice,
                                              std::function<void()> on_event = {});
    ~RawTransport() override;
    RawTransport(const RawTransport&) = delete;
    RawTransport& operator=(const RawTransport&) = delete;

    std::string name() const override { return "raw:" + path_; }
    bool connected() const override { return connected_; }
    bool receive(std::uint8_t& byte) override;
    void take_held() override;
    void send(const std::uint8_t* msg, std::size_t n) override;
    MidiHostWait* host_wait() override { return this; }
    bool tap_arrivals(ArrivalTap tap) override {
        return tap_queue(queue_mutex_, queue_, std::move(tap));
    }

    std::int64_t last_arrival_ns() const override { return last_arrival_ns_; }
    void read_in_host_wait(bool on) override;
    int ready_fd() override;
    void take_ready(short revents) override;

  private:
    RawTransport(std::string path, MidiDirection dir, bool fifo, int fd,
                 std::function<void()> on_event);
    void run();                           // the reader thread
    void poke();                          // the reader thread looks at its state again
    bool read_available(int fd);          // false when the device is gone
    bool readable(int fd, short revents); // reads what came; false when the device is gone
    void lose();                          // the device went away
    bool reopen();
    void tell();

    const std::string path_;
    const MidiDirection dir_;
    const bool fifo_;     // carries one direction; opened for reading and writing, never hangs up
    std::mutex fd_mutex_; // the reader thread replaces fd_ while send() may write
    int fd_ = -1;
    std::atomic<bool> connected_{true};
    int wake_[2] = {-1, -1}; // ends the reader thread's wait
    std::atomic<bool> stop_{false};
    std::atomic<bool> host_reads_{false}; // the host's wait reads the device, not the thread
    std::mutex read_mutex_;               // one reader at a time, so the bytes stay in order
    std::mutex queue_mutex_;
    MidiReceiveQueue queue_;
    // The reads that filled the queue: the count of bytes received in all
    // after each, and when it returned.
    std::deque<std::pair<std::uint64_t, std::int64_t>> arrivals_;
    std::uint64_t queued_total_ = 0, taken_total_ = 0; // received; taken by the interface
    std::int64_t last_arrival_ns_ = -1;                // of the last byte taken
    std::function<void()> on_event_;
    std::thread reader_;
};

// Opens `path` for MIDI as the transport does: nonblocking, no controlling
// terminal, raw mode on a terminal. -1 and errno on failure.
int raw_midi_open(const std::string& path, bool fifo);

} // namespace tw
