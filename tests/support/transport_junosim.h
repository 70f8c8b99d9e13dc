// junosim as the tests run it: the program built next to the test runner,
// its standard input for commands and its standard output read line by line
// with a time limit. It is ended when the test is done.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tw::test {

inline std::string junosim_path() {
    return std::string(TW_BINARY_DIR) + "/junosim";
}

class JunosimChild {
  public:
    explicit JunosimChild(const std::vector<std::string>& args) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        std::string path = junosim_path();
        std::vector<char*> argv{path.data()};
        std::vector<std::string> copy = args;
        for (std::string& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, path.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(in[0]);
        ::close(out[1]);
        to_ = in[1];
        from_ = out[0];
    }
    ~JunosimChild() {
        if (to_ >= 0) ::close(to_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        if (from_ >= 0) ::close(from_);
    }
    JunosimChild(const JunosimChild&) = delete;
    JunosimChild& operator=(const JunosimChild&) = delete;

    bool running() const { return pid_ > 0; }

    void command(const std::string& line) {
        std::string l = line + "\n";
        const char* p = l.data();
        std::size_t n = l.size();
        while (n > 0) {
            ssize_t w = ::write(to_, p, n);
            if (w <= 0 && errno != EINTR) return;
            if (w > 0) p += w, n -= std::size_t(w);
        }
    }

    // The next line it prints, without its end; "" after `ms` without one.
    std::string line(int ms = 10000) {
        for (;;) {
            std::size_t nl = buf_.find('\n');
            if (nl != std::string::npos) {
                std::string l = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                return l;
            }
            pollfd pf{from_, POLLIN, 0};
            if (poll(&pf, 1, ms) <= 0) return "";
            char b[512];
            ssize_t r = ::read(from_, b, sizeof b);
            if (r <= 0) return "";
            buf_.append(b, std::size_t(r));
        }
    }

  private:
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    std::string buf_;
};

} // namespace tw::test
