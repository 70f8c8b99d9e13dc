// tonewright play PATCH: one patch sent as F6 sends it, then heard with its
// notes as Shift+F6 plays them, then the end.
#include "commands/command_midi.h"
#include "commands/commands.h"
#include "host/audio/voice_output.h"
#include "midi/messages.h"
#include "pc/phrase_player.h"
#include "sim/sim_transport.h"

#include <chrono>
#include <memory>
#include <thread>

namespace tw {

namespace {

// Time for the last message to leave through a port that sends on a thread of its own (JACK).
constexpr unsigned PLAY_LINGER_MS = 100;
// The simulated synthesizer's release is heard to its end, up to this.
constexpr auto PLAY_RELEASE_LIMIT = std::chrono::seconds(30);

// With --midi sim the simulated synthesizer sounds through the voice, and
// the command ends once its release has died away.
struct SimulationHeard {
    std::unique_ptr<VoiceOutput> voice;
    explicit SimulationHeard(MidiTransport* port) {
        auto* sim = dynamic_cast<SimTransport*>(port);
        if (!sim) return;
        voice = std::make_unique<VoiceOutput>(
            AudioKind::sdl, [](const std::string& line) { command_tell(PLAY, line); });
        sim->juno().sound = voice.get(); // the patch sent next sets its panel
    }
    void until_quiet() {
        if (!voice) return;
        const auto end = std::chrono::steady_clock::now() + PLAY_RELEASE_LIMIT;
        while (!voice->quiet() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
};

// Waits while the notes sound; a port that went away is waited for to take
// their note-offs, until it counts as gone for good. False then.
bool hear(CommandMidi& midi, PhrasePlayer& player) {
    while (player.sounding()) {
        if (player.owed() && midi.gone_for_good()) return false;
        midi.wait(-1);
    }
    return true;
}

} // namespace

const CommandForm PLAY = {
    .name = "play",
    .operands = "PATCH",
    .summary = "send one patch and play notes with it, as Shift+F6 does",
    .usage = "Usage: tonewright play PATCH [--notes NOTES] [--patch A11] [--midi PORT |\n"
             "                       --midi-in PORT --midi-out PORT] [--channel N]\n"
             "                       [--library FILE]\n"
             "\n"
             "Sends one patch to the Juno-106 as F6 does, then plays notes with it on the\n"
             "send channel, as Shift+F6 does: the notes struck together, held, released.\n"
             "Ctrl+C or SIGTERM end the notes at once (their note-offs, then All Notes Off).\n"
             "PATCH is taken as send takes FILE: a patch file (.jno), a dump or a bank\n"
             "(.syx, --patch names the slot), lib:ID or lib:NAME. With --midi sim the\n"
             "simulated synthesizer plays them through its voice, heard to the end of\n"
             "their release.\n"
             "\n"
             "  --patch A11        the slot of a bank to send (A11 to B88)\n",
    .status = "0 played, 1 the port went away for good before the notes were ended,\n"
              "2 bad arguments, port or file.",
    .options = "--patch --midi --channel --library --notes",
    .run = play_command,
};

int play_command(const CommandArgs& a) {
    PatchAndPort p;
    if (!p.open(PLAY, a)) return 2;
    p.host.catch_signals();
    SimulationHeard heard(p.midi.port());
    PhrasePlayer player;
    player.notes = a.phrase.notes;
    player.hold_ms = a.phrase.hold_ms;
    bool ended = true;
    try {
        // The notes after the patch has had its time on the wire, as send paces it.
        p.midi.send_patch(a.channel, p.patch, 1);
        player.play(p.host, p.midi.port(), a.channel);
        ended = hear(p.midi, player);
    } catch (const ProgramQuit&) {
        player.stop();
        heard.voice.reset(); // a signal ends it now, release and all
    }
    p.host.remove_timed(&player);
    p.host.sleep_ms(unsigned(3 * (player.notes.size() + 1) * WIRE_BYTE_US / 1000) + PLAY_LINGER_MS);
    heard.until_quiet();
    if (!ended) command_tell(PLAY, "the MIDI port went away before the notes were ended");
    return ended ? 0 : 1;
}

} // namespace tw
