/*
 * Turns the state of the machine's MIDI devices into lines that say what is wrong and how to put
 * it right. The system is asked through the functions in MidiProbe, which system_midi_probe()
 * fills with the real ones; the listed ports come from the caller. The helpers judge an errno
 * value or a name and return an empty string when there is nothing to say, and the two report
 * functions leave such answers out. midi_problems() covers the sequencer, each raw device and
 * JACK; midi_system_problems() leaves the raw devices out.
 */
#include "host/midi/open/midi_diagnosis.h"

#include "host/midi/jack/jack_server.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <glob.h>
#include <pwd.h>
#include <unistd.h>

namespace tw {

namespace {

constexpr int ALSA_SEQ_CARDS = 28; // cards with statically numbered sequencer clients

// Returns 0 or the errno of the attempt. The device is opened for reading and writing, so a right
// to only one of them counts as refused, and it is closed at once so that the probe does not
// itself keep it busy.
int open_error_of(const std::string& path) {
    // O_NONBLOCK: a raw MIDI device opens at once, busy or not.
    int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

std::vector<std::string> raw_devices_here() {
    std::vector<std::string> paths;
    glob_t g{};
    std::string pattern = std::string(ALSA_SND_DIR) + "/midiC*D*";
    // No match is a nonzero result too and gives an empty list. The paths are copied before
    // globfree() releases them.
    if (glob(pattern.c_str(), 0, nullptr, &g) == 0)
        for (std::size_t k = 0; k < g.gl_pathc; ++k)
            paths.push_back(g.gl_pathv[k]);
    globfree(&g);
    return paths;
}

// The name ends up in a command the user is told to run. A user id without a passwd entry falls
// back to the environment, and last to the literal $USER, which the shell fills in when the
// command is pasted.
std::string login_name() {
    if (const passwd* pw = getpwuid(getuid())) return pw->pw_name;
    if (const char* u = std::getenv("USER")) return u;
    return "$USER";
}

bool refused(int err) {
    return err == EACCES || err == EPERM;
}

std::string permission_fix(const std::string& user) {
    return "join the audio group (sudo adduser " + user +
           " audio, then log out and in again), or log in at the machine itself, whose "
           "seat is given the sound devices";
}

// The way round a raw device that cannot be had: the same interface's
// sequencer port, when one is listed.
std::string sequencer_way(const std::string& path, const std::vector<MidiPortInfo>& ports) {
    std::string port = sequencer_port_of(path, ports);
    // The text starts with a comma because it is appended to a finished piece of advice; empty, it
    // leaves that advice complete.
    if (port.empty()) return {};
    return ", or use the same interface's ALSA sequencer port, which programs share: --midi '" +
           port + "'";
}

// "20:0" at the end of an ALSA sequencer port name: the client number, or -1.
int sequencer_client(const std::string& name) {
    // For "Synth 20:0" the tail is "20:0", the colon is at 2 and the result is 20. Digits are
    // required on both sides, so "20:" and ":0" give -1.
    std::size_t space = name.rfind(' ');
    if (space == std::string::npos) return -1;
    std::string tail = name.substr(space + 1);
    std::size_t colon = tail.find(':');
    if (colon == 0 || colon == std::string::npos || colon + 1 == tail.size()) return -1;
    for (std::size_t k = 0; k < tail.size(); ++k)
        if (k != colon && (tail[k] < '0' || tail[k] > '9')) return -1;
    // The colon's index is also the count of client digits; at most three keeps atoi() far from
    // overflow.
    if (colon > 3) return -1;
    return std::atoi(tail.substr(0, colon).c_str());
}

std::string sequencer_problem(const MidiProbe& probe) {
    int err = probe.open_error(ALSA_SEQ_DEVICE);
    std::string seq = ALSA_SEQ_DEVICE;
    if (err == 0) return {};
    // No device node, or a node with no driver behind it: the same remedy, loading the module,
    // fits them all.
    if (err == ENOENT || err == ENODEV || err == ENXIO)
        return "ALSA sequencer: missing: " + seq +
               " is not there; load its kernel module with 'sudo modprobe snd-seq' (add "
               "snd-seq to /etc/modules to load it at every start; in a container, pass " +
               ALSA_SND_DIR + " through)";
    if (refused(err))
        return "ALSA sequencer: refused: no permission to open " + seq + "; " +
               permission_fix(probe.user);
    return "ALSA sequencer: cannot be opened: " + seq + ": " + std::strerror(err);
}

std::string jack_problem(const MidiProbe& probe) {
    if (probe.jack_running()) return {};
    return "JACK: no server running (needed only for JACK ports); start one, for example with "
           "qjackctl, or under PipeWire run 'pw-jack tonewright'";
}

} // namespace

MidiProbe system_midi_probe() {
    MidiProbe p;
    p.open_error = open_error_of;
    p.raw_devices = raw_devices_here;
    // The probe holds functions, not results, so each report sees the devices as they are then;
    // only the user name is fixed here.
    p.jack_running = jack_server_running;
    p.user = login_name();
    return p;
}

int raw_device_card(const std::string& path) {
    std::string prefix = std::string(ALSA_SND_DIR) + "/midiC";
    if (path.rfind(prefix, 0) != 0) return -1;
    std::size_t k = prefix.size(), start = k;
    while (k < path.size() && path[k] >= '0' && path[k] <= '9')
        ++k;
    // One or two digits must stand between the prefix and the D: midiC12D0 gives 12, while midiCD0
    // and midiC123D0 give -1. What follows the D is not looked at.
    if (k == start || k - start > 2 || k >= path.size() || path[k] != 'D') return -1;
    return std::atoi(path.substr(start, k - start).c_str());
}

// Each card has its own block of ALSA_SEQ_CLIENTS_PER_CARD client numbers, one block after another
// in card order, so the card number in the path tells which listed clients belong to it. Cards
// from ALSA_SEQ_CARDS up have no such block and give an empty result.
std::string sequencer_port_of(const std::string& path, const std::vector<MidiPortInfo>& ports) {
    int card = raw_device_card(path);
    if (card < 0 || card >= ALSA_SEQ_CARDS) return {};
    int first = ALSA_SEQ_FIRST_CARD_CLIENT + ALSA_SEQ_CLIENTS_PER_CARD * card;
    for (const MidiPortInfo& p : ports) {
        int client = sequencer_client(p.name);
        // The first listed port in the block is taken, so of several ports on one card only that
        // one is suggested.
        if (client >= first && client < first + ALSA_SEQ_CLIENTS_PER_CARD) return p.name;
    }
    return {};
}

// Has advice only for a busy or refused device. Other errors give an empty string, and
// midi_problems() then prints the reason alone.
std::string raw_device_advice(const std::string& path, int err, const MidiProbe& probe,
                              const std::vector<MidiPortInfo>& ports) {
    if (err == EBUSY)
        return "another program holds it (PipeWire, a JACK bridge such as a2jmidid, a "
               "sequencer or DAW); stop that program" +
               sequencer_way(path, ports);
    if (refused(err))
        return "no permission; " + permission_fix(probe.user) + sequencer_way(path, ports);
    return {};
}

std::vector<std::string> midi_system_problems(const MidiProbe& probe) {
    std::vector<std::string> lines;
    for (const std::string& s : {sequencer_problem(probe), jack_problem(probe)})
        if (!s.empty()) lines.push_back(s);
    return lines;
}

std::vector<std::string> midi_problems(const MidiProbe& probe,
                                       const std::vector<MidiPortInfo>& ports) {
    std::vector<std::string> lines;
    if (std::string s = sequencer_problem(probe); !s.empty()) lines.push_back(s);
    std::vector<std::string> raw = probe.raw_devices();
    // An empty list is itself a problem to report, since the loop below would pass over it in
    // silence.
    if (raw.empty())
        lines.push_back(std::string("ALSA raw MIDI: no devices (") + ALSA_SND_DIR +
                        "/midiC*D*): no interface is plugged in or its driver is not loaded; "
                        "plug in the interface and check its cables");
    for (const std::string& path : raw) {
        int err = probe.open_error(path);
        if (err == 0) continue;
        // Busy and refused get a short word because advice follows them; other errors carry the
        // system's own text. A busy device thus reads "raw:", its path, ": busy: " and the advice.
        std::string why = err == EBUSY ? "busy" : refused(err) ? "refused" : std::strerror(err);
        std::string fix = raw_device_advice(path, err, probe, ports);
        lines.push_back("raw:" + path + ": " + why + (fix.empty() ? "" : ": " + fix));
    }
    if (std::string s = jack_problem(probe); !s.empty()) lines.push_back(s);
    return lines;
}

} // namespace tw
