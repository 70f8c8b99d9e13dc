// tonewright send FILE: one patch to the synthesizer, as F6 sends it.
#include "commands/command_midi.h"
#include "commands/commands.h"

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
    .options = "--patch --midi --channel --library",
    .run = send_command,
};

int send_command(const CommandArgs& a) {
    PatchAndPort p;
    if (!p.open(SEND, a)) return 2;
    p.midi.send_patch(a.channel, p.patch, SEND_LINGER_MS);
    return 0;
}

} // namespace tw
