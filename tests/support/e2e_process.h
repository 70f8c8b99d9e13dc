// Helpers of the end-to-end tests: other programs started as child processes
// (the built tonewright and junosim, Xvfb, xdotool), their output captured in
// files, waits that poll with a time limit, and private temporary directories.
#pragma once

#include "tests/support/temp_dir.h"

#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tw::test {

using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;

struct ChildOptions {
    std::vector<std::string> argv;                        // argv[0] is the program's path
    std::string cwd;                                      // "" keeps the test's
    std::vector<std::pair<std::string, std::string>> env; // set in the child
    std::vector<std::string> unset_env;                   // removed in the child
    bool stdin_pipe = false;                              // else standard input is /dev/null
    std::string out_path;                                 // standard output ("" discards it)
    std::string err_path;                                 // standard error ("" discards it)
};

// A running child. The destructor kills it (SIGKILL) if it is still running.
class Child {
  public:
    Child() = default;
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool start(const ChildOptions& o, std::string& error);
    pid_t pid() const { return pid_; }
    bool running();
    // The wait status once the child has ended within `timeout`.
    std::optional<int> wait_exit(Millis timeout);
    void signal(int sig);
    bool write_line(const std::string& line); // to its standard input
    void close_stdin();
    std::string out() const; // what it wrote so far
    std::string err() const;

  private:
    pid_t pid_ = -1;
    int stdin_fd_ = -1;
    std::optional<int> status_;
    std::string out_path_, err_path_;
};

// "exit status 2", "killed by signal 9": a wait status for messages.
std::string describe_status(int status);

// A program run to its end: whether it ended in time, its wait status and output.
struct Ran {
    bool ended = false;
    int status = 0;
    std::string out, err; // err: also why it did not start or end
    bool ok() const { return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};
Ran run_program(const std::vector<std::string>& argv, Millis timeout,
                const std::vector<std::pair<std::string, std::string>>& env = {});
int status_of(const Ran& r); // its exit status; -1 when it did not end or a signal ended it

// Runs a program to its end (at most `timeout`); its standard output, or
// nullopt when it failed to start, timed out or ended with a non-zero status.
std::optional<std::string>
run_output(const std::vector<std::string>& argv, Millis timeout,
           const std::vector<std::pair<std::string, std::string>>& env = {});

// Calls `done` every `step` until it returns true or `timeout` has passed.
bool poll_until(const std::function<bool()>& done, Millis timeout, Millis step = 20ms);
// Reads what `fd` (a pseudo-terminal's master, say) gives onto the end of
// `got` until it holds `n` bytes or `timeout` has passed; false then.
bool read_until(int fd, std::vector<std::uint8_t>& got, std::size_t n, Millis timeout);

std::string read_file_text(const std::string& path);        // "" when it cannot be read
std::vector<std::string> lines_of(const std::string& text); // without their line ends
bool file_exists(const std::string& path);
bool program_on_path(const char* name);
std::string program_path(const char* name); // its full path on PATH, "" when it is not there

// LSAN_OPTIONS for a child of a sanitizer build: as the test's, without the
// report of the suppressions used, which a program that ends well prints on
// standard error.
std::pair<std::string, std::string> quiet_leak_report();

// The programs of this build, next to the test runner.
std::string tonewright_program();
std::string junosim_program();

} // namespace tw::test
