// tonewright restore BANK.syx: the bank back into the synthesizer, one slot at
// a time. The Juno-106 cannot be written to over MIDI: it takes a patch send
// into its panel, and the owner stores it with WRITE and the patch button.
// Pressing the button again sends the stored patch, which verifies the slot.
#include "commands/command_files.h"
#include "commands/command_midi.h"
#include "commands/commands.h"
#include "midi/messages.h"

#include <cstdio>
#include <unistd.h>

namespace tw {

namespace {

// A synthesizer never sees two of our messages closer than this.
constexpr std::int64_t SEND_GAP_US = 20'000;
constexpr std::int64_t TICK_US = 200'000;

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

enum class Key { none, enter, skip, quit };

// Keys from standard input: on a terminal each key alone, otherwise a line
// each ("" Enter, "s", "q").
class Keys {
  public:
    explicit Keys(bool one_at_a_time) : single_(one_at_a_time) {}
    void add(const std::string& s) { pending_ += s; }
    Key next() {
        while (!pending_.empty()) {
            std::string line;
            if (single_) {
                line = pending_.substr(0, 1);
                pending_.erase(0, 1);
            } else {
                std::size_t nl = pending_.find('\n');
                if (nl == std::string::npos) return Key::none;
                line = pending_.substr(0, nl);
                pending_.erase(0, nl + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (line.empty()) line = "\n";
            }
            const char ch = line[0];
            if (ch == '\n' || ch == '\r') return Key::enter;
            if (ch == 's' || ch == 'S') return Key::skip;
            if (ch == 'q' || ch == 'Q') return Key::quit;
        }
        return Key::none;
    }

  private:
    bool single_;
    std::string pending_;
};

struct Restore {
    ConsoleHost& host;
    CommandMidi& midi;
    int channel;
    std::int64_t next_send_us = 0;
    int sent = 0, verified = 0, skipped = 0;

    void send(int slot, const PatchBody& body) {
        while (host.now_us() < next_send_us)
            host.sleep_ms(unsigned((next_send_us - host.now_us() + 999) / 1000));
        PatchMessage m = send_message(channel, body);
        midi.send(m.data(), m.size());
        next_send_us = host.now_us() + std::int64_t(m.size()) * WIRE_BYTE_US + SEND_GAP_US;
        const std::string name = slot_name(slot);
        say(name + " sent: press WRITE, then patch button " + name);
    }

    // Sends one slot and waits for its verification or a key. False on q.
    bool slot(int s, const PatchBody& body, Keys& keys, int& status) {
        send(s, body);
        ++sent;
        const std::string name = slot_name(s);
        for (;;) {
            for (const JunoMessage& m : midi.wait(host.now_us() + TICK_US)) {
                if (m.kind == JunoMessage::dump && m.slot == s && m.body == body) {
                    ++verified;
                    say(name + " verified");
                    return true;
                }
                if (m.kind == JunoMessage::dump)
                    say(name + ": the synthesizer sent " +
                        (m.slot == s ? "a different patch" : slot_name(m.slot) + "'s patch") +
                        "; sending it again");
                else
                    continue;
                send(s, body);
            }
            keys.add(host.take_input());
            switch (keys.next()) {
            case Key::enter:
                say(name + " moved on unverified");
                return true;
            case Key::skip:
                ++skipped;
                say(name + " skipped");
                return true;
            case Key::quit:
                return false;
            case Key::none:
                break;
            }
            if (midi.gone_for_good()) {
                command_tell(RESTORE, "the MIDI port " + midi.name() + " is gone");
                status = 1;
                return false;
            }
        }
    }
};

} // namespace

const CommandForm RESTORE = {
    .name = "restore",
    .operands = "BANK.syx",
    .summary = "send the bank back slot by slot, verified",
    .usage =
        "Usage: tonewright restore BANK.syx [--from A11] [--midi PORT | --midi-in PORT\n"
        "                          --midi-out PORT] [--channel N]\n"
        "\n"
        "Puts a bank back into the Juno-106, slot by slot. For each slot of BANK.syx it\n"
        "sends the patch (a patch send, as F6 does) and says what to do: press WRITE,\n"
        "then the slot's patch button. When the synthesizer then sends that slot's\n"
        "patch (press the button once more to check) and it equals what was sent, the\n"
        "slot is verified and the next one is sent.\n"
        "\n"
        "Keys: Enter moves on unverified, s skips the slot, q stops (Ctrl+C too).\n"
        "At the end: how many were sent, verified and skipped.\n"
        "\n"
        "  --from A11         begin at this slot (A11 to B88)\n",
    .status =
        "0 done or stopped, 1 the port went away for good, 2 bad\n"
        "arguments, port or file.",
    .files = 1,
    .midi = true,
    .channel = true,
    .from = true,
    .run = restore_command,
};

int restore_command(const std::vector<std::string>& args) {
    CommandArgs a;
    if (int status = begin_command(RESTORE, args, a); status >= 0) return status;
    BankRead read;
    if (!load_command_bank(RESTORE, a.files[0], read)) return 2;
    int first = a.from;
    while (first < BANK_SLOTS && !read.bank.slot[first])
        ++first;
    if (first == BANK_SLOTS) {
        command_tell(RESTORE, a.files[0] + " holds no patch" +
                                  (a.from ? " from " + slot_name(a.from) + " on" : ""));
        return 2;
    }
    ConsoleHost host;
    CommandMidi midi(host);
    if (!midi.open(RESTORE, a)) return 2;
    host.catch_signals();
    host.watch_input(true);
    Keys keys(isatty(0) == 1);
    Restore r{host, midi, a.channel};
    int status = 0;
    std::string stopped;
    try {
        for (int s = first; s < BANK_SLOTS; ++s) {
            if (!read.bank.slot[s]) continue;
            if (!r.slot(s, *read.bank.slot[s], keys, status)) {
                stopped = " (stopped at " + slot_name(s) + ")";
                break;
            }
        }
    } catch (const ProgramQuit&) {
        stopped = " (stopped)";
    }
    say("restore: " + std::to_string(r.sent) + " sent, " + std::to_string(r.verified) +
        " verified, " + std::to_string(r.skipped) + " skipped" + stopped);
    return status;
}

} // namespace tw
