// What the MIDI back ends that connect to a port by name share (the ALSA
// sequencer, JACK, RtMidi): the host, the port's description, the check once
// a second that notices the port gone and connects again when it is back,
// the wait of a message that a full port holds up, and the tell that bytes
// came or the connection changed. A back end writes only how it connects,
// how it checks that the connection is still there and how it lets go.
#pragma once

#include "host/midi/midi_direction.h"
#include "pc/host.h"
#include "pc/midi_transport.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace tw {

constexpr const char* OWN_PORT_NAME = "TONEWRIGHT";        // our client and ports on a MIDI system
constexpr std::int64_t PORT_CHECK_INTERVAL_US = 1'000'000; // is the connection still there?
constexpr int PORT_SEND_WAIT_MS = 100; // how long a full port may hold up a message

// The port as the user chose it.
struct PortDesc {
    // The peers' ports (as the listing names them) to receive from and send
    // to, as `dir` needs; both empty: a virtual pair of ours named `own_name`
    // that others connect to.
    std::string in_name, out_name;
    std::string wanted; // the port as the user named it, to find it again under a new name
    MidiDirection dir = MidiDirection::Both;
    std::string own_name = OWN_PORT_NAME;
    // Runs on a thread of the back end after bytes arrived or the connection
    // changed; empty: the host is woken.
    std::function<void()> on_event;

    bool is_virtual() const { return in_name.empty() && out_name.empty(); }
};

class PortTransport : public MidiTransport, public Timed {
  public:
    ~PortTransport() override;
    PortTransport(const PortTransport&) = delete;
    PortTransport& operator=(const PortTransport&) = delete;

    std::string name() const override;
    const std::string& system() const { return system_; } // "ALSA", "JACK" ...
    bool connected() const override { return connected_; }
    std::int64_t next_deadline_us() override { return check_due() ? 0 : next_check_us_; }
    void service(std::int64_t now_us) override;
    // Looks at the connection now (what service() does once a second):
    // notices it gone, or connects again when the port is back. Returns
    // connected().
    bool check();

  protected:
    // `host` may be nullptr: nothing serves the checks (they are made by
    // check()), nothing is woken. `system` names the MIDI system in the title.
    PortTransport(Host* host, PortDesc desc, std::string system);

    // To the peers' ports, found again by name when they came back under
    // another (desc_.in_name and out_name become theirs). True when connected.
    virtual bool connect() = 0;
    // The connection made is still there.
    virtual bool still_there() = 0;
    // Of the peers' ports; what the back end holds of its own stays.
    virtual void let_go() = 0;
    // A check is due at once (the MIDI system announced a change).
    virtual bool check_due() const { return false; }
    // One look at the connection: gone, let go; not there, connect. A back
    // end whose handle one thread at a time may use holds its lock around it.
    virtual void look();

    // The first connection; when made, the checks begin in the host's waits.
    bool begin();
    // No more checks: the back end's destructor says so before it takes
    // apart what the checks use.
    void end_checks();
    void tell();
    // Tries `sent` until it is true, a millisecond apart, for at most
    // PORT_SEND_WAIT_MS; false: the message is given up.
    static bool wait_to_send(const std::function<bool()>& sent);

    Host* const host_;
    PortDesc desc_;
    std::atomic<bool> connected_{false};

  private:
    const std::string system_;
    std::int64_t next_check_us_ = -1;
    bool checked_ = false; // the host serves the checks
};

} // namespace tw
