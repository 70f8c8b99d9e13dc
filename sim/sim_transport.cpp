/*
 * Queues what the model sends on line_ and delivers it as service() is called with the host's
 * time, while messages from the editor reach the model at once. next_deadline_us() says when
 * service() is due: at the next byte or the first patch, whichever is earlier. One juno_ serves
 * both directions.
 */
#include "sim/sim_transport.h"

#include <utility>

namespace tw {

SimTransport::SimTransport(Host& host, std::string name)
    : TimedTransport(host), name_(std::move(name)) {
    juno_reset(juno_);
}

void SimTransport::arrive(std::int64_t now_us) {
    std::uint8_t b = 0;
    while (line_.take(b, now_us))
        arrived(b);
}

// The editor sends whole messages; the synthesizer takes in those meant for it.
void SimTransport::send(const std::uint8_t* msg, std::size_t n) {
    juno_receive(juno_, msg, n);
}

void SimTransport::uart_mode(bool on) {
    // Leaving UART mode cancels a pending first patch; once sent, it is not scheduled again.
    if (on && !first_patch_sent_)
        first_patch_at_ = host_.now_us() + SIM_FIRST_PATCH_DELAY_US;
    else if (!on)
        first_patch_at_ = -1;
}

void SimTransport::transmit(const MidiBytes& bytes) {
    line_.put(bytes.data(), bytes.size(), host_.now_us());
}

std::int64_t SimTransport::next_deadline_us() {
    std::int64_t d = line_.next_arrival_us();
    // A negative time means nothing is due, so a negative d must not win as the earlier one.
    if (first_patch_at_ >= 0 && (d < 0 || first_patch_at_ < d)) d = first_patch_at_;
    return d;
}

void SimTransport::service(std::int64_t now_us) {
    if (first_patch_at_ >= 0 && now_us >= first_patch_at_) {
        first_patch_at_ = -1;
        first_patch_sent_ = true;
        MidiBytes b = juno_press_patch(juno_, 0);
        line_.put(b.data(), b.size(), now_us);
    }
    arrive(now_us);
}

std::unique_ptr<MidiTransport> open_simulation(Host& host, const std::string& name) {
    return name.empty() ? std::make_unique<SimTransport>(host)
                        : std::make_unique<SimTransport>(host, name);
}

} // namespace tw
