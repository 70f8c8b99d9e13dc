#include "tests/support/e2e_jack.h"

#include <dirent.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <sstream>
#include <thread>

namespace tw::test {

std::string jack_unavailable() {
    if (!program_on_path("jackd")) return "jackd is not installed";
    if (!program_on_path("jack_wait")) return "jack_wait is not installed";
    return {};
}

std::string jack_recording_unavailable() {
    std::string why = jack_unavailable();
    if (why.empty() && !program_on_path("jack_lsp")) why = "jack_lsp is not installed";
    if (why.empty() && !program_on_path("jack_rec")) why = "jack_rec is not installed";
    return why;
}

std::string jack_connections(const std::vector<std::pair<std::string, std::string>>& env) {
    return run_output({program_path("jack_lsp"), "-c"}, 10s, env).value_or("");
}

namespace {
const std::string voice_left = "TONEWRIGHT-voice:left";
} // namespace

bool voice_connected(const std::string& connections) {
    const std::size_t at = connections.find(voice_left + "\n");
    return at != std::string::npos &&
           connections.compare(at + voice_left.size() + 1, 3, "   ") == 0;
}

bool voice_on_playback(const std::string& connections) {
    return ports_connected(connections, voice_left, "system:playback_1");
}

bool ports_connected(const std::string& connections, const std::string& port,
                     const std::string& peer) {
    std::istringstream in(connections);
    bool under = false; // the lines after `port`'s own, indented, are its connections
    for (std::string line; std::getline(in, line);) {
        const std::size_t text = line.find_first_not_of(" \t");
        if (text == 0)
            under = line == port;
        else if (under && text != std::string::npos && line.substr(text) == peer)
            return true;
    }
    return false;
}

bool client_listed(const std::string& connections, const std::string& client) {
    std::istringstream in(connections);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(client + ":", 0) == 0) return true;
    return false;
}

Ran record_voice_left(const std::string& wav,
                      const std::vector<std::pair<std::string, std::string>>& env) {
    return run_program({program_path("jack_rec"), "-f", wav, "-d", "1", voice_left}, 20s, env);
}

namespace {

// A JACK server that starts clears the metadata database that every JACK
// program keeps in /dev/shm (jack_db-UID): a client of another server that
// opens it at that moment dies of SIGBUS inside it, as every test on the
// test run's own server did when one of these started. As root (CI), this
// test process, the server and the programs it starts get a /dev/shm of
// their own: a mount namespace of the test's thread, inherited by what it
// starts. Otherwise nothing changes.
void own_dev_shm() {
    static bool done = false;
    if (done || geteuid() != 0) return;
    done = true;
    if (unshare(CLONE_NEWNS) != 0) return;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
    mount("tmpfs", "/dev/shm", "tmpfs", 0, "mode=1777");
}

} // namespace

PrivateJack::PrivateJack() {
    own_dev_shm();
    static std::atomic<int> serial{0};
    name_ = "tw-e2e-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
}

std::vector<std::pair<std::string, std::string>> PrivateJack::env() const {
    return {{"JACK_DEFAULT_SERVER", name_}, {"JACK_NO_AUDIO_RESERVATION", "1"}};
}

PrivateJack::~PrivateJack() {
    stop();
    // Semaphores of the clients that were still connected when the server
    // was stopped; their names carry this server's name.
    DIR* d = opendir("/dev/shm");
    if (!d) return;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.rfind("jack_sem.", 0) == 0 && n.find("_" + name_ + "_") != std::string::npos)
            unlink(("/dev/shm/" + n).c_str());
    }
    closedir(d);
}

bool PrivateJack::start(std::string& error) {
    // Servers end as the tests that use them end; on a machine shared by
    // several test runs a place may take a while.
    auto give_up = std::chrono::steady_clock::now() + 120s;
    for (;;) {
        if (start_once(error)) return true;
        if (error.find("Too many servers") == std::string::npos ||
            std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(500ms);
    }
}

bool PrivateJack::start_once(std::string& error) {
    stop();
    server_ = std::make_unique<Child>();
    ChildOptions o;
    // Buffers of 1024 frames: smaller ones lose System Exclusive messages.
    // Real-time where allowed, as tools/services/jackd.start says why.
    o.argv = {program_path("jackd"),
              "-n",
              name_,
              "-R",
              "-p",
              "256",
              "-d",
              "dummy",
              "-r",
              "48000",
              "-p",
              "1024"};
    o.env = env();
    o.out_path = dir_ / "jackd.out";
    o.err_path = dir_ / "jackd.err";
    if (!server_->start(o, error)) return false;
    // jack_wait gives up at once when its client is refused by a server
    // that is still starting (its socket listens before it serves clients,
    // and on a loaded machine that takes a while): asked again while the
    // server runs.
    const auto until = std::chrono::steady_clock::now() + 60s;
    for (;;) {
        auto up =
            run_output({program_path("jack_wait"), "-s", name_, "-w", "-t", "10"}, 15s, env());
        if (up && up->find("server is available") != std::string::npos && server_->running())
            return true;
        if (!server_->running() || std::chrono::steady_clock::now() > until) break;
        std::this_thread::sleep_for(200ms);
    }
    error = "jackd did not start: " + server_->err();
    stop();
    return false;
}

void PrivateJack::stop() {
    if (!server_) return;
    server_->signal(SIGTERM);
    if (!server_->wait_exit(5s)) server_->signal(SIGKILL);
    server_->wait_exit(5s);
    server_.reset();
}

} // namespace tw::test
