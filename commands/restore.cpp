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

// Said once when the synthesizer answers a slot with another patch a second
// time: what keeps a Juno-106 from taking or storing what it is sent.
constexpr const char* WHY_DIFFERENT =
    "usually the synthesizer is on another MIDI channel than the one sent on, "
    "MEMORY PROTECT on its back panel is on, or WRITE was not held while the patch button "
    "was pressed";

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

// How a slot ended.
enum class Done { next, quit, input_ended, port_gone };

struct Restore {
    ConsoleHost& host;
    CommandMidi& midi;
    Keys& keys;
    int channel;
    int total; // slots to restore
    std::int64_t next_send_us = 0;
    int sent = 0, verified = 0, unverified = 0, skipped = 0;

    void send(int slot, const PatchBody& body) {
        PatchMessage m = send_message(channel, body);
        midi.send(m.data(), m.size());
        next_send_us = host.now_us() + std::int64_t(m.size()) * WIRE_BYTE_US + SEND_GAP_US;
        const std::string name = slot_name(slot);
        say(name + " sent: press WRITE, then patch button " + name + " (" + std::to_string(sent) +
            " of " + std::to_string(total) + ")");
    }

    // Sends one slot, again after each wrong answer, at most one send each
    // SEND_GAP_US; until it is verified or a key says otherwise. Keys are
    // read between the sends, so that q acts at once.
    Done slot(int s, const PatchBody& body) {
        ++sent;
        const std::string name = slot_name(s);
        // The slot is always sent before a key typed ahead acts on it.
        while (host.now_us() < next_send_us)
            host.sleep_ms(unsigned((next_send_us - host.now_us() + 999) / 1000));
        send(s, body);
        int owed = 0;   // sends owed: one for each wrong answer
        int differ = 0; // answers for this slot with another patch
        for (;;) {
            switch (keys.next()) {
            case Key::enter:
                ++unverified;
                say(name + " moved on unverified");
                return Done::next;
            case Key::skip:
                ++skipped;
                say(name + " skipped");
                return Done::next;
            case Key::quit:
                return Done::quit;
            case Key::none:
                break;
            }
            if (host.input_ended()) return Done::input_ended;
            if (owed > 0 && host.now_us() >= next_send_us) {
                send(s, body);
                --owed;
            }
            for (const JunoMessage& m :
                 midi.wait(owed > 0 ? next_send_us : host.now_us() + TICK_US)) {
                if (m.kind != JunoMessage::dump) continue;
                if (m.slot == s && m.body == body) {
                    ++verified;
                    say(name + " verified");
                    return Done::next;
                }
                differ += m.slot == s;
                say(name + ": the synthesizer sent " +
                    (m.slot == s ? "a different patch" : slot_name(m.slot) + "'s patch") +
                    "; sending it again");
                if (m.slot == s && differ == 2)
                    say(name + ": a different patch twice: " + WHY_DIFFERENT +
                        " (sent on channel " + std::to_string(channel) + ")");
                ++owed;
            }
            keys.add(host.take_input());
            if (midi.gone_for_good()) {
                command_tell(RESTORE, "the MIDI port " + midi.name() + " is gone");
                return Done::port_gone;
            }
        }
    }
};

// The send channel and why: --channel, else the bank's dumps'.
int send_channel(const CommandArgs& a, const BankRead& read, std::string& why) {
    if (a.channel_named) {
        why = "--channel";
        return a.channel;
    }
    if (!a.channel_preferred.empty()) {
        why = "the channel of " + a.channel_preferred + "; --channel chooses another";
        return a.channel;
    }
    if (read.channel) {
        why = "the channel of the bank's dumps; --channel chooses another";
        return read.channel;
    }
    why = a.files[0].rfind("lib:", 0) == 0
              ? "the library keeps no channel; --channel chooses"
              : "the bank's dumps carry more than one channel; --channel chooses";
    return a.channel;
}

} // namespace

const CommandForm RESTORE = {
    .name = "restore",
    .operands = "BANK.syx",
    .summary = "send the bank back slot by slot, verified",
    .usage = "Usage: tonewright restore BANK.syx [--from A11] [--midi PORT | --midi-in PORT\n"
             "                          --midi-out PORT] [--channel N] [--library FILE]\n"
             "\n"
             "Puts a bank back into the Juno-106, slot by slot. For each slot of BANK.syx it\n"
             "sends the patch (a patch send, as F6 does) and says what to do: press WRITE,\n"
             "then the slot's patch button. When the synthesizer then sends that slot's\n"
             "patch (press the button once more to check) and it equals what was sent, the\n"
             "slot is verified and the next one is sent. Each send says how far it is\n"
             "(\"3 of 128\"). The patches go out on the MIDI channel of the bank's dumps,\n"
             "the synthesizer's own when it sent them, unless --channel names another.\n"
             "BANK.syx may also be lib:NAME, a bank of the patch library (tonewright bank\n"
             "list), or lib:ID, one patch of it.\n"
             "\n"
             "Keys: Enter moves on unverified, s skips the slot, q stops (Ctrl+C too).\n"
             "When standard input is not a terminal, it reads these as lines (an empty\n"
             "line is Enter) and stops at its end. At the end: how many were sent,\n"
             "verified, moved on unverified and skipped.\n"
             "\n"
             "  --from A11         begin at this slot (A11 to B88)\n",
    .status = "0 done or stopped, 1 the port went away for good, 2 bad\n"
              "arguments, port or file.",
    .options = "--from --midi --channel --library",
    .channel_default = "the channel of the\n"
                       "                     bank's dumps, the synthesizer's own",
    .run = restore_command,
};

int restore_command(const CommandArgs& a) {
    BankRead read;
    if (!load_command_bank(RESTORE, a, a.files[0], read)) return 2;
    int first = a.from, total = 0, last = 0;
    while (first < BANK_SLOTS && !read.bank.slot[first])
        ++first;
    if (first == BANK_SLOTS) {
        command_tell(RESTORE, a.files[0] + " holds no patch" +
                                  (a.from ? " from " + slot_name(a.from) + " on" : ""));
        return 2;
    }
    for (int s = first; s < BANK_SLOTS; ++s)
        if (read.bank.slot[s]) ++total, last = s;
    ConsoleHost host;
    CommandMidi midi(host);
    if (!midi.open(RESTORE, a)) return 2;
    host.catch_signals();
    host.watch_input(true);
    const bool terminal = isatty(STDIN_FILENO) == 1;
    Keys keys(terminal);
    std::string why;
    Restore r{host, midi, keys, send_channel(a, read, why), total};
    say(a.files[0] + ": " + std::to_string(total) + (total == 1 ? " slot" : " slots") +
        " to restore, " + slot_name(first) + (total == 1 ? "" : " to " + slot_name(last)) +
        ", on MIDI channel " + std::to_string(r.channel) + " (" + why + ")");
    say(terminal ? "Keys: Enter moves on unverified, s skips the slot, q stops"
                 : "Commands, a line each on standard input: an empty line moves on "
                   "unverified, s skips the slot, q stops; its end stops too");
    int status = 0;
    std::string stopped;
    try {
        for (int s = first; s < BANK_SLOTS && stopped.empty(); ++s) {
            if (!read.bank.slot[s]) continue;
            switch (r.slot(s, *read.bank.slot[s])) {
            case Done::next:
                break;
            case Done::quit:
                stopped = " (stopped at " + slot_name(s) + ")";
                break;
            case Done::input_ended:
                stopped = " (input ended at " + slot_name(s) + ")";
                break;
            case Done::port_gone:
                stopped = " (stopped at " + slot_name(s) + ")";
                status = 1;
                break;
            }
        }
    } catch (const ProgramQuit&) {
        stopped = " (stopped)";
    }
    say("restore: " + std::to_string(r.sent) + " sent, " + std::to_string(r.verified) +
        " verified, " + std::to_string(r.unverified) + " moved on unverified, " +
        std::to_string(r.skipped) + " skipped" + stopped);
    return status;
}

} // namespace tw
