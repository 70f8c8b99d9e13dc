// The real programs of an end-to-end test: junosim serving a pseudo-terminal
// (or a virtual port), and tonewright in its window on a private display,
// with its screen read back through the host's PrtSc pictures.
#pragma once

#include "tests/support/e2e_process.h"
#include "tests/support/e2e_x11.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tw::test {

using MidiMessage = std::vector<std::uint8_t>;
using Page = std::vector<std::uint8_t>; // 640 x 350 colour numbers, row by row

// Held in one place, as its Child is (not copied).
class Junosim {
  public:
    // Ends it as a user would, by the end of its commands: a JACK client that
    // is killed leaves the server's entry in JACK's shared registry behind,
    // and a machine has room for eight.
    ~Junosim();

    // `mode` is "--pty", "--virtual", "--port PORT" or "--raw PATH"; `link`, when given, is a
    // symbolic link junosim keeps pointing at its pseudo-terminal, also across hang-ups. Its output
    // goes to files named `stem`.out and `stem`.err in `dir`.
    bool start(const std::string& dir, const std::string& stem, const std::string& mode,
               const std::string& link, const std::vector<std::pair<std::string, std::string>>& env,
               std::string& error);
    const std::string& port() const { return port_; } // its first line: the path or port name
    bool command(const std::string& line) { return child_.write_line(line); }
    std::vector<MidiMessage> received() const; // every message it printed, in order
    // The bytes of the last line its `panel` command printed (sliders, SW1, SW2).
    std::vector<std::uint8_t> last_panel() const;
    std::string errors() const { return child_.err(); }
    Child& child() { return child_; }

    // Where it sounds the notes it receives (--audio), set before start: the
    // notes the tests send it are checked as bytes, not played on the
    // machine's speakers, unless a test listens to its voice.
    std::string audio = "none";

  private:
    Child child_;
    std::string out_path_;
    std::string port_;
};

class WindowEditor {
  public:
    bool start(const std::string& display, const std::string& cwd,
               const std::vector<std::string>& args,
               const std::vector<std::pair<std::string, std::string>>& env, std::string& error);
    WindowId window() const { return window_; }
    bool keys(const std::vector<std::string>& keysyms) {
        return send_keys(display_, window_, keysyms);
    }
    // PrtSc: the picture the host saves of the visible page, read and
    // removed (or kept under the path `keep_as`).
    bool screenshot(Page& page, std::string& error, const std::string& keep_as = "");
    std::string title() const { return window_name(display_, window_); }
    bool window_gone() const { return !window_exists(display_, window_); }
    Child& child() { return child_; }
    // Its standard error without the lines PrtSc adds.
    std::string errors() const;

  private:
    Child child_;
    std::string display_;
    std::string cwd_;
    WindowId window_ = 0;
};

// "" when the pages are equal; otherwise how many pixels differ, their
// bounding box and the first of them.
std::string page_difference(const Page& want, const Page& got);

std::string hex(const MidiMessage& m);
std::vector<MidiMessage> parse_hex_lines(const std::string& text);

} // namespace tw::test
