// junosim's commands, one a line, acting on the synthesizer model: press a
// patch button, MANUAL, move a slider, sweep it, set a switch byte, send any
// bytes, wait, pace at the wire rate or not, show the panel. Messages go to
// `send` whole.
#pragma once

#include "sim/juno.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace tw {

struct JunosimIo {
    std::function<void(const MidiBytes&, bool paced)> send; // bytes for the line, in order
    std::function<void(std::int64_t us)> sleep;             // `wait`
    std::function<std::string(std::int64_t ms)> hangup;     // "" or why it cannot
    std::function<void(const std::string&)> print;          // a line for standard output
};

class JunosimSession {
  public:
    explicit JunosimSession(JunosimIo io) : io_(std::move(io)) { juno_reset(juno_); }

    // Runs one command line. Returns "" or the one line for standard error.
    std::string run(const std::string& line);
    // A whole message received from the editor.
    void received(const std::uint8_t* msg, std::size_t n);

    // What plays the panel and the notes it receives from now on (nullptr: silent).
    void sound(SoundSink* s);
    bool paced() const { return paced_; }
    Juno juno() const;

  private:
    void out(const MidiBytes& b) { io_.send(b, paced_); }
    std::string slider_command(const std::vector<std::string>& w);
    std::string sweep_command(const std::vector<std::string>& w);
    std::string send_command(const std::vector<std::string>& w);

    JunosimIo io_;
    mutable std::mutex mutex_; // the model is also set by what the editor sends
    Juno juno_{};
    bool paced_ = true;
};

// What `panel` prints: "panel", then the sixteen slider values and the two
// switch bytes in hex, as a patch dump carries them.
std::string panel_line(const JunoPanel& p);

// "0x1F", "31": a whole number within lo..hi.
bool junosim_number(const std::string& s, int lo, int hi, int& v);

} // namespace tw
