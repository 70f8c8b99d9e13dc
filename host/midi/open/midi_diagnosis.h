// Why a MIDI system has no ports, and what the owner does about it: the ALSA
// sequencer device missing or refused, a raw MIDI device held by another
// program, no JACK server. What the machine looks like comes through a probe,
// so that every case can be told without the hardware.
#pragma once

#include "host/midi/alsa_seq/alsa_seq_transport.h"
#include "host/midi/port_names.h"

#include <functional>
#include <string>
#include <vector>

namespace tw {

constexpr const char* ALSA_SND_DIR = "/dev/snd";

// The kernel numbers the sequencer clients of sound card N from 16 + 4 N, four
// to a card (cards 0 to 27); the raw MIDI device of card N is /dev/snd/midiCND*.
constexpr int ALSA_SEQ_FIRST_CARD_CLIENT = 16;
constexpr int ALSA_SEQ_CLIENTS_PER_CARD = 4;

struct MidiProbe {
    // 0 when `path` opens for reading and writing, else the errno of the attempt.
    std::function<int(const std::string& path)> open_error;
    // The ALSA raw MIDI devices there are (/dev/snd/midiC*D*).
    std::function<std::vector<std::string>()> raw_devices;
    std::function<bool()> jack_running;
    std::string user; // the login name, for the fix that adds it to a group
};

// This machine as it is.
MidiProbe system_midi_probe();

// One line for each MIDI system (ALSA sequencer, JACK) that is missing or
// refused: what, why, and the fix.
std::vector<std::string> midi_system_problems(const MidiProbe& probe);

// Those, and a line for each raw MIDI device that cannot be opened (or for
// having none). `ports` are the ports listed (to name the sequencer port of an
// interface whose raw device is busy). Empty when all is well.
std::vector<std::string> midi_problems(const MidiProbe& probe,
                                       const std::vector<MidiPortInfo>& ports);

// The reason and the fix for a raw device that failed to open with `err`,
// for the end of the error line; empty when there is nothing to add (the
// system's own message says it, as for a path that is not there).
std::string raw_device_advice(const std::string& path, int err, const MidiProbe& probe,
                              const std::vector<MidiPortInfo>& ports);

// The sound card of an ALSA raw MIDI device path ("/dev/snd/midiC1D0": 1), or -1.
int raw_device_card(const std::string& path);

// The ALSA sequencer port of the same interface as the raw device `path`:
// its name as listed, or "" when none is listed.
std::string sequencer_port_of(const std::string& path, const std::vector<MidiPortInfo>& ports);

} // namespace tw
