// junosim's end of a byte-stream line: a pseudo-terminal it makes (and can
// hang up and make again), or a device it opens. A thread reads what the
// editor sends and hands over every byte; when paced, writes take the wire
// rate's time, a message at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tw {

class JunosimFdLine {
  public:
    using Receiver = std::function<void(const std::uint8_t* b, std::size_t n)>;
    explicit JunosimFdLine(Receiver r) : receiver_(std::move(r)) {}
    ~JunosimFdLine();

    // A new pseudo-terminal in raw mode; `link` (may be empty) is a symbolic
    // link kept pointing at its slave. "" or why it failed.
    std::string open_pty(const std::string& link);
    std::string open_device(const std::string& path);
    // The path the editor opens: the link, else the slave.
    std::string path() const { return link_.empty() ? slave_path_ : link_; }

    // Paced: each whole message goes onto the line in one write and the line
    // is then busy for its bytes' time at the wire rate. A synthesizer's UART
    // sends a message's bytes back to back; written a byte at a time, a
    // junosim held up by a loaded machine would open a gap inside a message
    // that the interface takes for the end of the message.
    void write(const std::uint8_t* b, std::size_t n, bool paced);
    // Closes the pseudo-terminal (the editor sees a hang-up), waits `ms`, and
    // makes a new one behind the same link. "" or why it cannot.
    std::string hangup(std::int64_t ms);

  private:
    std::string make_pty();
    void start();
    void stop();
    void run();

    Receiver receiver_;
    std::mutex write_mutex_;
    int fd_ = -1;        // what is read and written: the master, or the device
    int own_slave_ = -1; // kept open so that the master never reports a hang-up
    int wake_[2] = {-1, -1};
    bool pty_ = false;
    std::string link_, slave_path_;
    std::int64_t line_free_ns_ = 0; // when the last paced byte has gone out
    std::thread reader_;
};

} // namespace tw
