#include "tests/support/e2e_jack.h"

#include <unistd.h>

#include <atomic>
#include <csignal>

namespace tw::test {

std::string jack_unavailable() {
    if (!program_on_path("jackd")) return "jackd is not installed";
    if (!program_on_path("jack_wait")) return "jack_wait is not installed";
    return {};
}

PrivateJack::PrivateJack() {
    static std::atomic<int> serial{0};
    name_ = "tw-e2e-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
}

std::vector<std::pair<std::string, std::string>> PrivateJack::env() const {
    return {{"JACK_DEFAULT_SERVER", name_}, {"JACK_NO_AUDIO_RESERVATION", "1"}};
}

bool PrivateJack::start(std::string& error) {
    stop();
    server_ = std::make_unique<Child>();
    ChildOptions o;
    // Buffers of 1024 frames: smaller ones lose System Exclusive messages.
    o.argv = {"/usr/bin/jackd", "-n", name_, "-r", "-d", "dummy", "-r", "48000", "-p", "1024"};
    o.env = env();
    o.out_path = dir_ / "jackd.out";
    o.err_path = dir_ / "jackd.err";
    if (!server_->start(o, error)) return false;
    auto up = run_output({"/usr/bin/jack_wait", "-s", name_, "-w", "-t", "10"}, 15s, env());
    if (!up || up->find("server is available") == std::string::npos) {
        error = "jackd did not start: " + server_->err();
        return false;
    }
    return true;
}

void PrivateJack::stop() {
    if (!server_) return;
    server_->signal(SIGTERM);
    if (!server_->wait_exit(5s)) server_->signal(SIGKILL);
    server_->wait_exit(5s);
    server_.reset();
}

} // namespace tw::test
