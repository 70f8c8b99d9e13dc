// What --list-ports and a failed open say about a MIDI system that is missing
// or refused, on a table of machines made up through the probe: the ALSA
// sequencer device absent or refused, raw devices busy or refused, no JACK.
#include "host/midi/open/midi_diagnosis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace tw {
namespace {

const std::string seq = ALSA_SEQ_DEVICE;
const std::string um_one = "/dev/snd/midiC1D0";
const std::string second_card = "/dev/snd/midiC2D0";

// The ALSA sequencer's own ports and a USB interface on card 1 (client 20).
const std::vector<MidiPortInfo> alsa_ports = {
    {"ALSA", true, "Midi Through:Midi Through Port-0 14:0"},
    {"ALSA", true, "UM-ONE:UM-ONE MIDI 1 20:0"},
    {"ALSA", false, "Midi Through:Midi Through Port-0 14:0"},
    {"ALSA", false, "UM-ONE:UM-ONE MIDI 1 20:0"},
};

// A machine as a case says it differs from one with everything there: the
// sequencer with its ports, the USB interface's raw device, a JACK server.
struct Machine {
    const char* name;
    std::map<std::string, int> errors = {};  // errno of opening each path; missing: opens
    std::vector<std::string> raw = {um_one}; // the raw MIDI devices there are
    bool jack = true;
    std::vector<MidiPortInfo> ports = alsa_ports;
    // Each line printed, as the parts it must hold.
    std::vector<std::vector<std::string>> lines = {};
};

const Machine machines[] = {
    {.name = "all there"},
    {.name = "no sequencer device (this machine, a container)",
     .errors = {{seq, ENOENT}},
     .ports = {},
     .lines = {{"ALSA sequencer: missing", seq, "sudo modprobe snd-seq", "/etc/modules"}}},
    {.name = "sequencer refused",
     .errors = {{seq, EACCES}},
     .ports = {},
     .lines = {{"ALSA sequencer: refused", seq, "sudo adduser juno audio", "log out and in",
                "seat"}}},
    {.name = "sequencer fails otherwise",
     .errors = {{seq, EIO}},
     .ports = {},
     .lines = {{"ALSA sequencer: cannot be opened", "Input/output error"}}},
    {.name = "raw device busy: the same interface's sequencer port is named",
     .errors = {{um_one, EBUSY}},
     .lines = {{"raw:" + um_one + ": busy", "another program holds it", "stop that program",
                "--midi 'UM-ONE:UM-ONE MIDI 1 20:0'"}}},
    {.name = "raw device busy, its card's sequencer port not listed",
     .errors = {{second_card, EBUSY}},
     .raw = {um_one, second_card},
     .lines = {{"raw:" + second_card + ": busy", "stop that program"}}},
    {.name = "raw device refused",
     .errors = {{um_one, EPERM}},
     .lines = {{"raw:" + um_one + ": refused", "audio group", "sudo adduser juno audio",
                "--midi 'UM-ONE:UM-ONE MIDI 1 20:0'"}}},
    {.name = "no raw devices and no JACK server",
     .raw = {},
     .jack = false,
     .lines = {{"ALSA raw MIDI: no devices", "plug in the interface"},
               {"JACK: no server running", "pw-jack"}}},
    {.name = "nothing at all, in the order sequencer, raw, JACK",
     .errors = {{seq, ENOENT}},
     .raw = {},
     .jack = false,
     .ports = {},
     .lines = {{"ALSA sequencer: missing"}, {"ALSA raw MIDI: no devices"}, {"JACK: no server"}}},
};

MidiProbe probe_of(const Machine& m) {
    MidiProbe p;
    p.open_error = [&m](const std::string& path) {
        auto it = m.errors.find(path);
        return it == m.errors.end() ? 0 : it->second;
    };
    p.raw_devices = [&m] { return m.raw; };
    p.jack_running = [&m] { return m.jack; };
    p.user = "juno";
    return p;
}

TEST(MidiDiagnosis, EachMissingOrRefusedSystemGetsOneLineWithTheFix) {
    for (const Machine& m : machines) {
        SCOPED_TRACE(m.name);
        std::vector<std::string> got = midi_problems(probe_of(m), m.ports);
        ASSERT_EQ(got.size(), m.lines.size()) << ::testing::PrintToString(got);
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].find('\n'), std::string::npos) << got[k];
            for (const std::string& part : m.lines[k])
                EXPECT_NE(got[k].find(part), std::string::npos) << "'" << part << "' in " << got[k];
        }
    }
}

// A failed open ends its error line with the same reason and fix.
TEST(MidiDiagnosis, AFailedOpenOfARawDeviceGetsTheSameFix) {
    const Machine& busy =
        *std::find_if(std::begin(machines), std::end(machines), [](const Machine& m) {
            return std::string(m.name).rfind("raw device busy: ", 0) == 0;
        });
    MidiProbe p = probe_of(busy);
    std::vector<std::string> listed = midi_problems(p, busy.ports);
    ASSERT_EQ(listed.size(), 1u);
    std::string advice = raw_device_advice(um_one, EBUSY, p, busy.ports);
    EXPECT_NE(listed[0].find(advice), std::string::npos) << listed[0];
    EXPECT_NE(raw_device_advice(um_one, EACCES, p, {}).find("audio group"), std::string::npos);
    // A path that is not there: the system's own message says all.
    EXPECT_EQ(raw_device_advice(um_one, ENOENT, p, {}), "");
}

TEST(MidiDiagnosis, TheSequencerPortOfARawDeviceIsFoundByItsCardsClientNumbers) {
    const std::vector<MidiPortInfo> ports = {
        {"ALSA", true, "Midi Through:Midi Through Port-0 14:0"},
        {"ALSA", true, "Onboard:Onboard MIDI 16:0"},
        {"ALSA", true, "Virtual Raw MIDI 2-0:VirMIDI 2-0 27:0"},
        {"ALSA", true, "Last:Last MIDI 1 124:0"},
        {"JACK", true, "system:midi_capture_1"}, // JACK: no client number
    };
    const struct {
        std::string path;
        std::string port; // "" when none
    } cases[] = {
        {"/dev/snd/midiC0D0", "Onboard:Onboard MIDI 16:0"},
        {"/dev/snd/midiC1D0", ""},
        // The fourth client of card 2 is still card 2's.
        {"/dev/snd/midiC2D1", "Virtual Raw MIDI 2-0:VirMIDI 2-0 27:0"},
        {"/dev/snd/midiC27D0", "Last:Last MIDI 1 124:0"},
        {"/dev/snd/midiCxD0", ""},
        {"/dev/ttyUSB0", ""},
        {"/dev/snd/midiC1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(sequencer_port_of(c.path, ports), c.port);
    }
}

} // namespace
} // namespace tw
