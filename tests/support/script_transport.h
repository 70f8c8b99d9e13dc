// A MIDI transport for tests: received bytes arrive at scheduled times on the
// headless host's virtual clock (all at once, or one every 320 microseconds as
// on the MIDI wire), and every message the interface sends is recorded with
// the time it left.
#pragma once

#include "midi/messages.h"
#include "pc/host.h"
#include "pc/midi_transport.h"
#include "pc/timed_transport.h"
#include "tests/support/headless_host.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace tw::test {

using Bytes = std::vector<std::uint8_t>;

class ScriptTransport : public TimedTransport {
  public:
    // Registers with `host` as a Timed object: its bytes arrive in its waits.
    explicit ScriptTransport(Host& host = headless_host()) : TimedTransport(host) {}

    // `bytes` arrive together at `t_us`.
    void at(std::int64_t t_us, const Bytes& bytes);
    // `bytes` arrive one by one from `t_us`, `gap_us` apart; returns the time of the last.
    std::int64_t paced(std::int64_t t_us, const Bytes& bytes, std::int64_t gap_us = WIRE_BYTE_US);
    // Bytes scheduled or arrived but not taken by the interface yet.
    std::size_t pending() const { return schedule_.size() + waiting(); }
    // The time of the last byte scheduled (< 0: none is).
    std::int64_t last_scheduled_us() const {
        return schedule_.empty() ? -1 : schedule_.rbegin()->first;
    }

    std::string name() const override { return "script"; }
    void send(const std::uint8_t* msg, std::size_t n) override {
        sent.emplace_back(msg, msg + n);
        sent_at.push_back(host_.now_us());
    }
    void uart_mode(bool on) override { modes.push_back(on); }

    std::int64_t next_deadline_us() override;
    void service(std::int64_t now_us) override;

    void clear_sent() {
        sent.clear();
        sent_at.clear();
    }
    std::vector<Bytes> sent;           // every message sent, in order
    std::vector<std::int64_t> sent_at; // the host's time when each of them was sent
    std::vector<bool> modes;           // every uart_mode() call

  private:
    void arrive(std::int64_t now_us) override;
    std::multimap<std::int64_t, std::uint8_t> schedule_; // equal times keep their order
};

} // namespace tw::test
