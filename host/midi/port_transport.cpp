/*
 * Keeps a connection going through the back end's connect(), still_there() and let_go(). After
 * begin() succeeds with a host, the host's waits call service(), which runs check(); that calls
 * look() and tells of a change.
 */
#include "host/midi/port_transport.h"

#include <chrono>
#include <thread>

namespace tw {

PortTransport::PortTransport(Host* host, PortDesc desc, std::string system)
    : host_(host), desc_(std::move(desc)), system_(std::move(system)) {}

PortTransport::~PortTransport() {
    // The derived part is already gone here, so its destructor must have ended the checks itself.
    end_checks();
}

std::string PortTransport::name() const {
    return port_title(desc_.is_virtual(), desc_.own_name, system_, desc_.in_name, desc_.out_name);
}

void PortTransport::look() {
    if (connected_ && !still_there()) {
        let_go();
        connected_ = false;
    }
    if (!connected_) connected_ = connect();
}

bool PortTransport::check() {
    // A port lost and connected again within one look() leaves the state equal, and tell() is not
    // called.
    const bool was = connected_;
    look();
    if (connected_ != was) tell();
    return connected_;
}

void PortTransport::service(std::int64_t now_us) {
    next_check_us_ = now_us + PORT_CHECK_INTERVAL_US;
    check();
}

bool PortTransport::begin() {
    connected_ = connect();
    if (!connected_) return false;
    // Without a host checked_ stays false, so end_checks() never uses the null pointer.
    if (host_) {
        next_check_us_ = host_->now_us() + PORT_CHECK_INTERVAL_US;
        host_->add_timed(this);
        checked_ = true;
    }
    return true;
}

void PortTransport::end_checks() {
    if (checked_) host_->remove_timed(this);
    // Cleared so that the second call, from the base destructor, does nothing.
    checked_ = false;
}

void PortTransport::tell() {
    if (desc_.on_event)
        desc_.on_event();
    else if (host_)
        host_->wake();
}

bool PortTransport::wait_to_send(const std::function<bool()>& sent) {
    const auto give_up =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(PORT_SEND_WAIT_MS);
    for (;;) {
        // Tried before the clock is read, so a message gets at least one attempt.
        if (sent()) return true;
        if (std::chrono::steady_clock::now() >= give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace tw
