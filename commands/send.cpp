// tonewright send FILE: one patch to the synthesizer, as F6 sends it.
#include "bank/bank.h"
#include "commands/command_midi.h"
#include "commands/commands.h"
#include "sim/wire_line.h"

#include <cstdio>

namespace tw {

namespace {

// Time for the message to leave through a port that sends on a thread of its own (JACK).
constexpr unsigned SEND_LINGER_MS = 100;

const CommandSpec SEND = {
    "send",
    "Usage: tonewright send FILE [--patch A11] [--midi PORT | --midi-in PORT\n"
    "                       --midi-out PORT] [--channel N]\n"
    "\n"
    "Sends one patch to the Juno-106 as F6 does (a patch send on the send channel),\n"
    "then ends. FILE is a patch file (.jno), a single dump or a bank (.syx); for a\n"
    "bank of more than one patch, --patch names the slot.\n"
    "\n"
    "  --patch A11        the slot of a bank to send (A11 to B88)\n"
    "  --midi PORT        the port of the synthesizer (default: auto);\n"
    "                     PORT as the editor takes it (see tonewright --help)\n"
    "  --midi-in PORT     the port to receive from, with --midi-out\n"
    "  --midi-out PORT    the port to send to, with --midi-in\n"
    "  --channel N        the send channel, 1 to 16 (default: 1)\n"
    "  --help             show this text and exit\n"
    "\n"
    "Exit status: 0 sent, 2 bad arguments, port or file.\n",
    1,
    true,
    true,
    true};

void tell(const std::string& line) {
    std::fprintf(stderr, "tonewright send: %s\n", line.c_str());
}

} // namespace

int send_command(const std::vector<std::string>& args) {
    CommandArgs a;
    std::string error, notice;
    if (!parse_command_args(SEND, args, a, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    if (a.help) {
        std::fputs(SEND.usage, stdout);
        return 0;
    }
    const std::string& path = a.files[0];
    BankRead read;
    if (!load_bank(path, read, error)) {
        tell(error);
        return 2;
    }
    if (std::string s = skipped_line(path, read); !s.empty()) tell(s);
    int slot = a.patch;
    if (slot < 0) {
        if (read.bank.count() != 1) {
            tell(path + " holds " + std::to_string(read.bank.count()) +
                 " patches: name one with --patch A11");
            return 2;
        }
        for (int s = 0; s < BANK_SLOTS; ++s)
            if (read.bank.slot[s]) slot = s;
    }
    if (!read.bank.slot[slot]) {
        tell(path + " holds no patch in " + slot_name(slot));
        return 2;
    }
    ConsoleHost host;
    CommandMidi midi(host);
    if (!midi.open(a, error, notice)) {
        tell(error);
        return 2;
    }
    if (!notice.empty()) tell(notice);
    PatchMessage m = send_message(a.channel, *read.bank.slot[slot]);
    midi.send(m.data(), m.size());
    host.sleep_ms(unsigned(m.size() * WIRE_BYTE_TIME_US / 1000) + SEND_LINGER_MS);
    return 0;
}

} // namespace tw
