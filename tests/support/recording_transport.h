// A MIDI transport that records every call it gets, one line each, and
// answers with values of its own (its label as its name, a byte, a
// descriptor): a test of what stands in front of a transport sees which
// calls reach it and whether the answers come back unchanged.
#pragma once

#include "pc/midi_transport.h"

#include <cstdio>
#include <string>
#include <vector>

namespace tw::test {

class RecordingTransport : public MidiTransport, public MidiHostWait {
  public:
    // `offers_host_wait`: whether it can be read in the host's wait.
    RecordingTransport(std::string label, bool offers_host_wait)
        : label_(std::move(label)), offers_(offers_host_wait) {}

    // The calls, in order; const calls are recorded too.
    mutable std::vector<std::string> log;

    std::string name() const override {
        note("name");
        return label_;
    }
    bool connected() const override {
        note("connected");
        return false; // not the default, so that a lost forward shows
    }
    bool receive(std::uint8_t& byte) override {
        note("receive");
        byte = 0x5A;
        return true;
    }
    void send(const std::uint8_t* msg, std::size_t n) override {
        std::string line = "send";
        char hex[4];
        for (std::size_t k = 0; k < n; ++k) {
            std::snprintf(hex, sizeof hex, " %02X", msg[k]);
            line += hex;
        }
        note(line);
    }
    void uart_mode(bool on) override { note(on ? "uart_mode on" : "uart_mode off"); }
    void take_held() override { note("take_held"); }
    MidiHostWait* host_wait() override { return offers_ ? this : nullptr; }
    bool simulated() const override {
        note("simulated");
        return true; // not the default
    }
    bool tap_arrivals(ArrivalTap tap) override {
        note(tap ? "tap_arrivals" : "tap_arrivals none");
        return true;
    }

    void read_in_host_wait(bool on) override {
        note(on ? "read_in_host_wait on" : "read_in_host_wait off");
    }
    int ready_fd() override {
        note("ready_fd");
        return 42;
    }
    void take_ready(short revents) override { note("take_ready " + std::to_string(revents)); }
    std::int64_t last_arrival_ns() const override {
        note("last_arrival_ns");
        return 123456789;
    }

  private:
    void note(const std::string& line) const { log.push_back(line); }
    const std::string label_;
    const bool offers_;
};

} // namespace tw::test
