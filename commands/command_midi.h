// A command's MIDI port, opened as the editor opens its own (the same names
// and transports), and the patch dumps and sends that arrive on it.
#pragma once

#include "bank/dump_stream.h"
#include "bank/patch.h"
#include "commands/command_args.h"
#include "host/console/console_host.h"
#include "pc/midi_transport.h"

#include <memory>
#include <string>
#include <vector>

namespace tw {

// A port away this long (unplugged, its program ended) counts as gone for good.
constexpr std::int64_t PORT_GONE_LIMIT_US = 10'000'000;

class CommandMidi {
  public:
    explicit CommandMidi(ConsoleHost& host) : host_(host) {}
    ~CommandMidi();
    CommandMidi(const CommandMidi&) = delete;
    CommandMidi& operator=(const CommandMidi&) = delete;

    // The port of the arguments, in UART mode. False when it cannot be opened,
    // which is told on standard error; "auto" with no interface connected is
    // such a port (the simulated synthesizer only with "sim").
    bool open(const CommandForm& form, const CommandArgs& args);
    std::string name() const;

    // Waits until `deadline_us` (on the host's clock; < 0: no deadline) or
    // until something arrives; then the patch messages that came in.
    std::vector<JunoMessage> wait(std::int64_t deadline_us);
    void send(const std::uint8_t* msg, std::size_t n);
    // Sends `body` as F6 sends it (a patch send on `channel`), then waits for
    // its time on the wire and `linger_ms` more.
    void send_patch(int channel, const PatchBody& body, unsigned linger_ms);
    MidiTransport* port() const { return port_.get(); }
    // The port has been away for PORT_GONE_LIMIT_US.
    bool gone_for_good();

  private:
    std::vector<JunoMessage> drain();
    ConsoleHost& host_;
    std::unique_ptr<MidiTransport> port_;
    DumpStream stream_;
    std::int64_t away_since_us_ = -1;
};

// What send and play start with: the one patch of the command's first file
// (load_command_patch, --patch naming the slot of a bank) and the port of its
// arguments, on a console host of their own.
struct PatchAndPort {
    ConsoleHost host;
    CommandMidi midi{host};
    PatchBody patch{};
    // False after the line on standard error (the command ends with status 2).
    bool open(const CommandForm& form, const CommandArgs& args);
};

} // namespace tw
