// junosim: a stand-in Juno-106 on a pseudo-terminal, a raw MIDI device or a
// virtual port pair, driven by commands on standard input (one a line) and
// printing every message it receives as one line of hex bytes.
#include "app/junosim/junosim_fd_line.h"
#include "host/audio/voice_output.h"
#include "host/midi/open/midi_open.h"
#include "midi/messages.h"
#include "pc/midi_framer.h"
#include "sim/hex_line.h"
#include "sim/junosim_session.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* USAGE =
    "usage: junosim (--pty [--link PATH] | --raw PATH | --virtual [--name NAME] |\n"
    "                --port PORT) [--stay] [--audio OUT]\n"
    "       junosim -h|--help, -V|--version\n"
    "  --pty        make a pseudo-terminal and print its path as the first line\n"
    "  --link PATH  keep a symbolic link PATH pointing at it (printed instead),\n"
    "               also across `hangup`\n"
    "  --raw PATH   serve a byte-stream device (serial port, FIFO, raw MIDI device)\n"
    "               and print its path first\n"
    "  --virtual    open a MIDI port pair named JUNOSIM and print its name first\n"
    "  --name NAME  name the port pair NAME instead\n"
    "  --port PORT  connect to the MIDI port PORT (a name or number as\n"
    "               tonewright --list-ports prints it) and print its name first\n"
    "  --stay       keep serving after the end of standard input, until killed\n"
    "               or until the program that started it ends\n"
    "  --audio OUT  where it sounds the notes it receives with its panel: auto\n"
    "               (JACK with --virtual or --port on JACK, else sdl), sdl\n"
    "               (PipeWire, PulseAudio or ALSA), jack, none\n"
    "Commands on standard input: patch A11..B88, press-all [MS] (every patch button\n"
    "in turn, MS apart), manual, write A11..B88 (WRITE and a patch button: the panel,\n"
    "as the last patch send set it, stored there), clear (every patch all zero),\n"
    "slider N V, sweep N FROM TO, sw1 V, sw2 V, send HEX..., wait MS, pace on|off,\n"
    "hangup [MS], panel (print the panel's sixteen sliders and two switch bytes),\n"
    "channel N (the MIDI channel it sends and listens on, 1 to 16; at first 1).\n";

struct Options {
    enum { NONE, PTY, RAW, VIRTUAL, PORT } mode = NONE;
    std::string path, link;
    std::string name = "JUNOSIM"; // of the virtual port pair
    bool stay = false;
    std::string audio = "auto";
};

bool parse(int argc, char** argv, Options& o, std::string& error) {
    for (int k = 1; k < argc; ++k) {
        std::string a = argv[k];
        bool more = k + 1 < argc;
        if (a == "--pty") {
            o.mode = Options::PTY;
        } else if (a == "--virtual") {
            o.mode = Options::VIRTUAL;
        } else if (a == "--port" && more) {
            o.mode = Options::PORT;
            o.path = argv[++k];
        } else if (a == "--raw" && more) {
            o.mode = Options::RAW;
            o.path = argv[++k];
        } else if (a == "--name" && more) {
            o.name = argv[++k];
        } else if (a == "--link" && more) {
            o.link = argv[++k];
        } else if (a == "--stay") {
            o.stay = true;
        } else if (a == "--audio" && more) {
            o.audio = argv[++k];
            if (o.audio != "auto" && o.audio != "sdl" && o.audio != "jack" && o.audio != "none") {
                error = "junosim: bad value '" + o.audio + "' for --audio: auto, sdl, jack or none";
                return false;
            }
        } else {
            error = "junosim: unknown option '" + a + "'";
            return false;
        }
    }
    if (o.mode == Options::NONE) error = "junosim: say --pty, --raw PATH, --virtual or --port PORT";
    return o.mode != Options::NONE;
}

std::mutex print_mutex;

void print_line(const std::string& s) {
    std::lock_guard<std::mutex> lock(print_mutex);
    std::fputs((s + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// One received message: lowercase hex bytes separated by spaces.
void print_message(const std::vector<std::uint8_t>& m) {
    print_line(tw::hex_line(m));
}

// Received bytes to whole messages: taken in by the model, then printed. In
// that order, so that whoever reads the line and then presses WRITE (a
// command on standard input, served by another thread) stores what came.
struct Receiver {
    tw::MidiFramer framer;
    tw::JunosimSession* session = nullptr;
    void take(const std::uint8_t* b, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k)
            if (framer.feed(b[k])) {
                if (session) session->received(framer.msg().data(), framer.msg().size());
                print_message(framer.msg());
            }
    }
};

void sleep_us(std::int64_t us) {
    std::this_thread::sleep_for(std::chrono::microseconds(us));
}

// A virtual port pair takes whole messages; at the wire rate each is followed
// by the time its bytes take on the line.
void send_virtual(tw::MidiTransport& t, const tw::MidiBytes& b, bool paced) {
    tw::MidiFramer f;
    std::size_t start = 0;
    for (std::size_t k = 0; k < b.size(); ++k) {
        if (!f.feed(b[k])) continue;
        t.send(f.msg().data(), f.msg().size());
        if (paced) sleep_us(std::int64_t(f.msg().size()) * tw::WIRE_BYTE_US);
        start = k + 1;
    }
    if (start < b.size()) t.send(b.data() + start, b.size() - start); // an unfinished rest
}

// The --link path, for the signal handler. A junosim ended by a signal must
// not leave its link behind: the pseudo-terminal it names is freed, the next
// one made on the machine gets its number, and an editor or command that
// reopens the link would read and write a stranger's terminal.
char link_to_remove[4096] = "";

void end_by_signal(int sig) {
    if (link_to_remove[0]) ::unlink(link_to_remove);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void remove_link_when_ended(const std::string& link) {
    if (link.empty() || link.size() >= sizeof link_to_remove) return;
    link.copy(link_to_remove, link.size());
    link_to_remove[link.size()] = '\0';
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        std::signal(sig, end_by_signal);
}

// A junosim on MIDI ports that a signal ends closes them first, as at the end
// of its input: a JACK client that is killed stays in the server's graph for
// a while, its ports still listed under their names while nothing flows.
volatile std::sig_atomic_t ending_signal = 0;
// Written by the handler, on whichever thread takes the signal, so that the
// main thread's wait with --stay ends even when the signal came just before
// it began waiting, or was taken by another thread (JACK's, the line's).
int ending_pipe[2] = {-1, -1};

void note_ending(int sig) {
    ending_signal = sig;
    if (ending_pipe[1] >= 0) {
        char b = 1;
        [[maybe_unused]] ssize_t n = ::write(ending_pipe[1], &b, 1);
    }
}

void close_ports_when_ended() {
    if (pipe2(ending_pipe, O_CLOEXEC | O_NONBLOCK) != 0) ending_pipe[0] = ending_pipe[1] = -1;
    struct sigaction sa {};
    sa.sa_handler = note_ending;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0; // no restart: the read of the next command ends
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &sa, nullptr);
}

int serve(tw::JunosimSession& session, bool stay) {
    std::string line;
    while (!ending_signal && std::getline(std::cin, line)) {
        std::string e = session.run(line);
        if (!e.empty()) std::fprintf(stderr, "junosim: %s\n", e.c_str());
    }
    while (stay && !ending_signal) {
        if (ending_pipe[0] < 0) {
            pause(); // a signal without its pipe ends the program in its handler
            continue;
        }
        pollfd pf{ending_pipe[0], POLLIN, 0};
        poll(&pf, 1, -1);
    }
    if (!ending_signal)
        sleep_us(200'000); // what was written last reaches the editor before the line closes
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    Options o;
    std::string error;
    const std::string only = argc == 2 ? argv[1] : "";
    if (only == "--help" || only == "-h") {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (only == "--version" || only == "-V") {
        std::fputs("junosim " TW_VERSION "\n", stdout);
        return 0;
    }
    if (!parse(argc, argv, o, error)) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), USAGE);
        return 2;
    }
    // A junosim left serving after its input ended must not outlive the
    // program (a test runner, a script) that started it.
    if (o.stay) prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The lines are made last so that they end first: their threads hand
    // received bytes to the receiver and the session.
    tw::JunosimFdLine* line = nullptr;
    tw::MidiTransport* vport = nullptr;
    tw::JunosimIo io;
    io.sleep = sleep_us;
    io.print = print_line;
    io.send = [&](const tw::MidiBytes& b, bool paced) {
        if (vport) send_virtual(*vport, b, paced);
        if (line) line->write(b.data(), b.size(), paced);
    };
    const bool rtmidi = o.mode == Options::VIRTUAL || o.mode == Options::PORT;
    if (!rtmidi) io.hangup = [&](std::int64_t ms) { return line->hangup(ms); };
    tw::JunosimSession session(io);
    Receiver receiver;
    receiver.session = &session;

    std::unique_ptr<tw::JunosimFdLine> fd_line;
    std::unique_ptr<tw::MidiTransport> port;
    if (rtmidi) {
        close_ports_when_ended();
        // No host: junosim reads on the transport's thread and never checks
        // the port.
        port = tw::open_midi_port(nullptr, o.mode == Options::VIRTUAL ? "virtual" : o.path,
                                  tw::MidiDirection::Both, error, o.name, [&receiver, &vport] {
                                      std::uint8_t b = 0;
                                      while (vport && vport->receive(b))
                                          receiver.take(&b, 1);
                                  });
        if (!port) {
            std::fprintf(stderr, "junosim: %s\n", error.c_str());
            return 2;
        }
        vport = port.get();
        print_line(port->name());
    } else {
        fd_line = std::make_unique<tw::JunosimFdLine>(
            [&receiver](const std::uint8_t* b, std::size_t n) { receiver.take(b, n); });
        line = fd_line.get();
        if (o.mode == Options::PTY) remove_link_when_ended(o.link);
        error = o.mode == Options::PTY ? fd_line->open_pty(o.link) : fd_line->open_device(o.path);
        if (!error.empty()) {
            std::fprintf(stderr, "junosim: %s\n", error.c_str());
            return 2;
        }
        print_line(o.mode == Options::PTY ? fd_line->path() : o.path);
    }
    // Its voice: the notes it receives, played with its panel.
    tw::VoiceOutput voice(
        tw::audio_kind(o.audio, port && tw::on_jack_server(*port)),
        [](const std::string& l) { std::fprintf(stderr, "junosim: %s\n", l.c_str()); });
    session.sound(&voice);
    int status = serve(session, o.stay);
    session.sound(nullptr);
    if (ending_signal) {
        vport = nullptr;
        port.reset();
        std::signal(ending_signal, SIG_DFL);
        std::raise(ending_signal);
    }
    return status;
}
