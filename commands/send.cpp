// tonewright send FILE: one patch to the synthesizer, as F6 sends it.
#include "commands/command_files.h"
#include "commands/command_midi.h"
#include "commands/commands.h"
#include "midi/messages.h"

#include <cstdio>

namespace tw {

namespace {

// Time for the message to leave through a port that sends on a thread of its own (JACK).
constexpr unsigned SEND_LINGER_MS = 100;

} // namespace

const CommandForm SEND = {
    .name = "send",
    .operands = "FILE",
    .summary = "send one patch, as F6 does",
    .usage = "Usage: tonewright send FILE [--patch A11] [--midi PORT | --midi-in PORT\n"
             "                       --midi-out PORT] [--channel N] [--library FILE]\n"
             "\n"
             "Sends one patch to the Juno-106 as F6 does (a patch send on the send channel),\n"
             "then ends. FILE is a patch file (.jno), a single dump or a bank (.syx); for a\n"
             "bank of more than one patch, --patch names the slot. FILE may also be lib:ID\n"
             "(a patch of the patch library) or lib:NAME (a bank of the library).\n"
             "\n"
             "  --patch A11        the slot of a bank to send (A11 to B88)\n",
    .status = "0 sent, 2 bad arguments, port or file.",
    .files = 1,
    .options = "--patch --midi --channel --library",
    .run = send_command,
};

int send_command(const CommandArgs& a) {
    BankRead read;
    const int slot = load_command_patch(SEND, a, read);
    if (slot < 0) return 2;
    ConsoleHost host;
    CommandMidi midi(host);
    if (!midi.open(SEND, a)) return 2;
    PatchMessage m = send_message(a.channel, *read.bank.slot[slot]);
    midi.send(m.data(), m.size());
    host.sleep_ms(unsigned(m.size() * WIRE_BYTE_US / 1000) + SEND_LINGER_MS);
    return 0;
}

} // namespace tw
