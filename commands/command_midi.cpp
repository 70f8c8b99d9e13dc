/*
 * Carries a command's MIDI traffic: bytes drained from the port go through one DumpStream and come
 * out as whole patch messages, and patches go out with a pause for their time on the wire. Apart
 * from name, the calls that use the port need an open that succeeded, as they don't test the
 * pointer.
 */
#include "commands/command_midi.h"

#include "commands/command_files.h"
#include "host/midi/open/midi_open.h"
#include "sim/sim_transport.h"

namespace tw {

CommandMidi::~CommandMidi() {
    // UART mode is left while the port still exists; after a failed open there is none to switch.
    if (port_) port_->uart_mode(false);
    port_.reset();
}

bool CommandMidi::open(const CommandForm& form, const CommandArgs& args) {
    std::string error, notice;
    // A backup or a restore with the simulation behind it would store or verify
    // patches that never came from the synthesizer: only when --midi sim says so.
    port_ = open_midi(host_, args.midi_in, args.midi_out, error, notice, open_simulation,
                      NoInterface::refuse);
    if (!port_) {
        command_tell(form, error.empty()
                               ? "cannot open MIDI port '" + args.midi_in + "' (see --list-ports)"
                               : error);
        return false;
    }
    if (!notice.empty()) command_tell(form, notice);
    port_->uart_mode(true);
    return true;
}

std::string CommandMidi::name() const {
    return port_ ? port_->name() : std::string();
}

std::vector<JunoMessage> CommandMidi::drain() {
    std::vector<JunoMessage> got;
    std::uint8_t b = 0;
    // Takes bytes until the port has no more. A message cut off at the end stays in `stream_`, so
    // a later call can complete it.
    while (port_->receive(b))
        if (stream_.feed(b)) got.push_back(stream_.last());
    return got;
}

// May return nothing before the deadline, when the bytes that ended the wait completed no message;
// callers loop and check the time themselves.
std::vector<JunoMessage> CommandMidi::wait(std::int64_t deadline_us) {
    std::vector<JunoMessage> got = drain();
    if (!got.empty()) return got;
    host_.wait(deadline_us);
    return drain();
}

void CommandMidi::send(const std::uint8_t* msg, std::size_t n) {
    port_->send(msg, n);
}

void CommandMidi::send_patch(int channel, const PatchBody& body, unsigned linger_ms) {
    const PatchMessage m = send_message(channel, body);
    send(m.data(), m.size());
    // The division rounds down to whole milliseconds: at 320 us a byte, 24 bytes take 7680 us and
    // count as 7 ms, before `linger_ms` is added.
    host_.sleep_ms(unsigned(m.size() * WIRE_BYTE_US / 1000) + linger_ms);
}

// The time runs from the first call that finds the port away, not from the unplugging, so this has
// to be polled. First seen away at 5,000,000 us, the port is gone for good from 15,000,000 us on;
// one call that finds it connected starts the count afresh.
bool CommandMidi::gone_for_good() {
    if (port_->connected()) {
        away_since_us_ = -1;
        return false;
    }
    const std::int64_t now = host_.now_us();
    if (away_since_us_ < 0) away_since_us_ = now;
    return now - away_since_us_ >= PORT_GONE_LIMIT_US;
}

bool PatchAndPort::open(const CommandForm& form, const CommandArgs& args) {
    BankRead read;
    // The patch comes first, so a bad file or slot ends the command before any port is opened. A
    // slot of 0 or more is known to hold a patch, which makes the dereference below valid.
    const int slot = load_command_patch(form, args, read);
    if (slot < 0) return false;
    patch = *read.bank.slot[std::size_t(slot)];
    return midi.open(form, args);
}

} // namespace tw
