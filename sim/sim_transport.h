// The simulated synthesizer behind the MPU-401, inside the editor: it runs on
// the host's clock (its bytes arrive at Timed deadlines, no threads), paced at
// the wire rate. A first-time user sees a patch at once: a second after the
// interface enters UART mode the synthesizer sends its first patch, as a
// pressed patch button does.
#pragma once

#include "pc/host.h"
#include "pc/midi_transport.h"
#include "pc/timed_transport.h"
#include "sim/juno.h"
#include "sim/wire_line.h"

#include <deque>
#include <memory>
#include <string>

namespace tw {

constexpr std::int64_t SIM_FIRST_PATCH_DELAY_US = 1'000'000;

class SimTransport : public TimedTransport {
  public:
    // Its bytes arrive at deadlines of `host`'s waits; `name` is what the
    // window title shows for this port.
    explicit SimTransport(Host& host, std::string name = "sim");

    std::string name() const override { return name_; }
    void send(const std::uint8_t* msg, std::size_t n) override;
    void uart_mode(bool on) override;
    bool simulated() const override { return true; }

    std::int64_t next_deadline_us() override;
    void service(std::int64_t now_us) override;

    // The synthesizer's side: its panel, and what its buttons and sliders send.
    Juno& juno() { return juno_; }
    WireLine& line() { return line_; }
    void transmit(const MidiBytes& bytes); // onto the line, behind what travels on it
    void press_patch(int slot) { transmit(juno_press_patch(juno_, slot)); }
    void move_slider(int param, int value) { transmit(juno_move_slider(juno_, param, value)); }

  private:
    void arrive(std::int64_t now_us) override; // the bytes off the line by now

    const std::string name_;
    Juno juno_{};
    WireLine line_{};                  // bytes travelling to the interface
    std::int64_t first_patch_at_ = -1; // when the first patch goes out; < 0: not scheduled
    bool first_patch_sent_ = false;
};

// The simulated synthesizer as the programs offer it to the host's port
// opener (host/midi/open/midi_open.h): `name` "" gives its own name.
std::unique_ptr<MidiTransport> open_simulation(Host& host, const std::string& name);

} // namespace tw
