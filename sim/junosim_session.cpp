/*
 * Parses a command line into words, applies it to the model and passes the resulting bytes to the
 * send callback; anything wrong comes back as a one-line text, success as an empty string. mutex_
 * guards juno_, which received() changes too, and commands build their message under the lock but
 * send it after releasing it. JunosimIo must supply send and sleep, which are called untested,
 * while print and hangup may be empty.
 */
#include "sim/junosim_session.h"

#include "midi/messages.h"
#include "sim/hex_line.h"

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace tw {

namespace {

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;)
        w.push_back(s);
    return w;
}

// Takes one or two hex digits with an optional 0x or 0X, so 5, 41 and 0x41 pass while 0x alone and
// 141 fail; two digits cannot overflow the byte. b is written only on success.
bool hex_byte(const std::string& s, std::uint8_t& b) {
    std::string t = s.rfind("0x", 0) == 0 || s.rfind("0X", 0) == 0 ? s.substr(2) : s;
    if (t.empty() || t.size() > 2) return false;
    for (char ch : t)
        if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
    b = static_cast<std::uint8_t>(std::strtoul(t.c_str(), nullptr, 16));
    return true;
}

constexpr const char* USAGE = "commands: patch A11..B88, press-all [MS], manual, write A11..B88, "
                              "clear, slider N V, sweep N FROM TO, sw1 V, sw2 V, send HEX..., "
                              "wait MS, pace on|off, hangup [MS], panel, channel N";

} // namespace

std::string panel_line(const JunoPanel& p) {
    MidiBytes b(p.slider.begin(), p.slider.end());
    b.push_back(p.sw1);
    b.push_back(p.sw2);
    return "panel " + hex_line(b);
}

// Only a lowercase 0x selects base 16; otherwise the base is 10, so 010 is ten, and 0X1F stops at
// the X and fails. Eight characters at most keep the value within a long, and v is untouched on
// failure.
bool junosim_number(const std::string& s, int lo, int hi, int& v) {
    if (s.empty() || s.size() > 8) return false;
    char* end = nullptr;
    long n = std::strtol(s.c_str(), &end, s.rfind("0x", 0) == 0 ? 16 : 10);
    if (*end != '\0' || n < lo || n > hi) return false;
    v = static_cast<int>(n);
    return true;
}

Juno JunosimSession::juno() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return juno_;
}

// Hands the present panel to the new sink under the same lock as the switch, so no received change
// slips in between; otherwise the sink would know nothing of the panel until the next change.
void JunosimSession::sound(SoundSink* s) {
    std::lock_guard<std::mutex> lock(mutex_);
    juno_.sound = s;
    if (!s) return;
    std::uint8_t body[SOUND_PATCH_BYTES];
    for (int k = 0; k < SLIDER_COUNT; ++k)
        body[k] = juno_.panel.slider[std::size_t(k)];
    body[SLIDER_COUNT] = juno_.panel.sw1;
    body[SLIDER_COUNT + 1] = juno_.panel.sw2;
    s->patch(body);
}

void JunosimSession::received(const std::uint8_t* msg, std::size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    juno_receive(juno_, msg, n);
}

// Sliders count from 1 here and from 0 in the message: slider 6 64 on MIDI channel 1 sends f0 41
// 32 00 05 40 f7.
std::string JunosimSession::slider_command(const std::vector<std::string>& w) {
    int n = 0, v = 0;
    if (w.size() != 3 || !junosim_number(w[1], 1, SLIDER_COUNT, n) ||
        !junosim_number(w[2], 0, 127, v))
        return "usage: slider N V (N 1 to 16, V 0 to 127)";
    MidiBytes m;
    {
        // The lock ends before out(), so the send callback may take its time or call back into the
        // session without a deadlock on the non-recursive mutex.
        std::lock_guard<std::mutex> lock(mutex_);
        m = juno_move_slider(juno_, n - 1, v);
    }
    out(m);
    return "";
}

std::string JunosimSession::sweep_command(const std::vector<std::string>& w) {
    int n = 0, from = 0, to = 0;
    if (w.size() != 4 || !junosim_number(w[1], 1, SLIDER_COUNT, n) ||
        !junosim_number(w[2], 0, 127, from) || !junosim_number(w[3], 0, 127, to))
        return "usage: sweep N FROM TO (N 1 to 16, values 0 to 127)";
    int step = from <= to ? 1 : -1;
    // The end test follows the send, so both ends go out and FROM equal to TO still sends one
    // message: 10 to 7 sends 10, 9, 8, 7.
    for (int v = from;; v += step) {
        MidiBytes m;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            m = juno_move_slider(juno_, n - 1, v);
        }
        out(m);
        if (v == to) break;
    }
    return "";
}

std::string JunosimSession::send_command(const std::vector<std::string>& w) {
    MidiBytes m;
    // All words are checked before any byte goes out. The bytes bypass the model: even a parameter
    // change sent this way leaves juno_ as it was.
    for (std::size_t k = 1; k < w.size(); ++k) {
        std::uint8_t b = 0;
        if (!hex_byte(w[k], b)) return "send: '" + w[k] + "' is not a hex byte";
    }
    for (std::size_t k = 1; k < w.size(); ++k) {
        std::uint8_t b = 0;
        hex_byte(w[k], b);
        m.push_back(b);
    }
    if (m.empty()) return "usage: send HEX ... (bytes such as f0 41 32 00 05 40 f7)";
    out(m);
    return "";
}

std::string JunosimSession::run(const std::string& line) {
    std::vector<std::string> w = words(line);
    // words() yields no empty string, so w[0][0] exists. A # starts a comment only as the line's
    // first character after blanks.
    if (w.empty() || w[0][0] == '#') return "";
    const std::string& cmd = w[0];
    if (cmd == "patch") {
        int slot = 0;
        if (w.size() != 2 || !slot_of(w[1], slot))
            return "usage: patch A11..B88 (bank A or B, group 1-8, number 1-8)";
        MidiBytes m;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            m = juno_press_patch(juno_, slot);
        }
        out(m);
        return "";
    }
    if (cmd == "press-all") {
        int ms = 0;
        if (w.size() > 2 || (w.size() == 2 && !junosim_number(w[1], 0, 60'000, ms)))
            return "usage: press-all [MS] (MS between the buttons, 0 to 60000; default 0)";
        for (int slot = 0; slot < BANK_SLOTS; ++slot) {
            MidiBytes m;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                m = juno_press_patch(juno_, slot);
            }
            out(m);
            // No pause follows the last button: 128 presses make 127 pauses.
            if (ms > 0 && slot + 1 < BANK_SLOTS) io_.sleep(std::int64_t(ms) * 1000);
        }
        return "";
    }
    if (cmd == "write") {
        int slot = 0;
        if (w.size() != 2 || !slot_of(w[1], slot))
            return "usage: write A11..B88 (WRITE, then that patch button: the panel stored there)";
        std::lock_guard<std::mutex> lock(mutex_);
        juno_write(juno_, slot);
        return "";
    }
    if (cmd == "clear") {
        if (w.size() != 1) return "usage: clear";
        std::lock_guard<std::mutex> lock(mutex_);
        juno_clear_memory(juno_);
        return "";
    }
    if (cmd == "manual") {
        if (w.size() != 1) return "usage: manual";
        MidiBytes m;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            m = juno_press_manual(juno_);
        }
        out(m);
        return "";
    }
    if (cmd == "slider") return slider_command(w);
    if (cmd == "sweep") return sweep_command(w);
    if (cmd == "sw1" || cmd == "sw2") {
        int v = 0;
        if (w.size() != 2 || !junosim_number(w[1], 0, 127, v))
            return "usage: " + cmd + " V (the whole switch byte, 0 to 127 or 0x00 to 0x7f)";
        MidiBytes m;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            m = juno_set_switch(juno_, cmd == "sw1" ? PARAM_SW1 : PARAM_SW2, v);
        }
        out(m);
        return "";
    }
    if (cmd == "send") return send_command(w);
    if (cmd == "wait") {
        int ms = 0;
        if (w.size() != 2 || !junosim_number(w[1], 0, 3'600'000, ms))
            return "usage: wait MS (0 to 3600000)";
        // Widening before the multiplication matters: 3600000 ms is 3600000000 us, beyond a 32-bit
        // int.
        io_.sleep(std::int64_t(ms) * 1000);
        return "";
    }
    if (cmd == "pace") {
        if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) return "usage: pace on|off";
        paced_ = w[1] == "on";
        return "";
    }
    if (cmd == "panel") {
        if (w.size() != 1) return "usage: panel";
        // juno() locks and returns a copy, so taking mutex_ here as well would deadlock.
        if (io_.print) io_.print(panel_line(juno().panel));
        return "";
    }
    if (cmd == "channel") {
        int ch = 0;
        if (w.size() != 2 || !junosim_number(w[1], 1, 16, ch))
            return "usage: channel N (the MIDI channel it sends and listens on, 1 to 16)";
        std::lock_guard<std::mutex> lock(mutex_);
        juno_.channel = ch - 1;
        return "";
    }
    if (cmd == "hangup") {
        int ms = 0;
        if (w.size() > 2 || (w.size() == 2 && !junosim_number(w[1], 0, 60'000, ms)))
            return "usage: hangup [MS] (0 to 60000)";
        return io_.hangup ? io_.hangup(ms) : "hangup: only a pseudo-terminal can hang up";
    }
    return "unknown command '" + cmd + "'; " + USAGE;
}

} // namespace tw
