/*
 * Starts other programs as child processes, gathers their output in files and waits for them by
 * polling. Child::start builds the arguments and environment, forks, and leaves the new process to
 * exec_child, which wires up its standard streams and execs. From then on the pid and the stored
 * wait status steer everything: running() reaps the child and stores the status, and wait_exit,
 * signal and the destructor depend on it. run_program and run_output wrap that whole cycle in one
 * call, and poll_until is the loop beneath every timed wait.
 */
#include "tests/support/e2e_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace tw::test {

namespace {

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void exec_child(const ChildOptions& o, int stdin_read, char* const* argv,
                             char* const* envp, pid_t parent) {
    int in = stdin_read >= 0 ? stdin_read : open("/dev/null", O_RDONLY);
    int out = o.out_path.empty() ? open("/dev/null", O_WRONLY)
                                 : open(o.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = o.err_path.empty() ? open("/dev/null", O_WRONLY)
                                 : open(o.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Past the fork a failure can only be told through the exit status: 126 when the setup fails,
    // 127 when execve does. start() has returned true by then.
    if (in < 0 || out < 0 || err < 0) _exit(126);
    // The copies made by dup2 stay open across exec, while the pipe's own descriptors are
    // close-on-exec. The child therefore keeps no write end of its own input, which would hide the
    // end of file from it.
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    setpgid(0, 0); // its own process group: a signal to the test reaches it only through us
    // A test killed on its time-out, or crashed, must not leave the program
    // behind: an editor left over keeps reopening its MIDI device, and once a
    // later test's junosim gets the same pseudo-terminal number, it reads that
    // test's patch dumps (seen as a first patch that never arrives).
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(126);
    // The output files are already open here, so relative paths for them count from the test's
    // directory, not from `cwd`.
    if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) _exit(126);
    execve(argv[0], argv, envp);
    // _exit rather than exit, so that the test's buffered output and exit handlers, copied by the
    // fork, do not run a second time.
    _exit(127);
}

// Inherited variables named in either list are dropped first, then `env` is appended, so a name in
// both lists ends up set. With DISPLAY=:0 inherited and {"DISPLAY", ":5"} given, only DISPLAY=:5
// remains.
std::vector<std::string> child_environment(const ChildOptions& o) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        std::string key = kv.substr(0, kv.find('='));
        bool drop = false;
        for (const std::string& u : o.unset_env)
            drop = drop || key == u;
        for (const auto& [k, v] : o.env)
            drop = drop || key == k;
        if (!drop) env.push_back(kv);
    }
    for (const auto& [k, v] : o.env)
        env.push_back(k + "=" + v);
    return env;
}

// The pointers lead into `strings`, which must outlive them unchanged; execve needs the closing
// null.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

} // namespace

Child::~Child() {
    close_stdin();
    // Once the status is stored the pid has been reaped and may belong to another process, so it
    // must not be killed. The waitpid keeps a killed child from staying a zombie.
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        int st = 0;
        waitpid(pid_, &st, 0);
    }
}

bool Child::start(const ChildOptions& o, std::string& error) {
    if (o.argv.empty()) {
        error = "no program to start";
        return false;
    }
    if (access(o.argv[0].c_str(), X_OK) != 0) {
        error = o.argv[0] + " cannot be run: " + std::strerror(errno);
        return false;
    }
    int pipe_fds[2] = {-1, -1};
    if (o.stdin_pipe && pipe2(pipe_fds, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    // Everything that allocates memory is done before the fork, since the child may not safely do
    // so before exec.
    std::vector<std::string> args = o.argv;
    std::vector<std::string> env = child_environment(o);
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);
    out_path_ = o.out_path;
    err_path_ = o.err_path;
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        error = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) exec_child(o, pipe_fds[0], argv.data(), envp.data(), parent);
    pid_ = pid;
    if (o.stdin_pipe) {
        close(pipe_fds[0]);
        stdin_fd_ = pipe_fds[1];
    }
    return true;
}

// The kernel hands out a wait status once, so it is kept in `status_` for later calls.
bool Child::running() {
    if (pid_ <= 0 || status_) return false;
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
        status_ = st;
        return false;
    }
    return true;
}

// An empty result means the time ran out; the child is left running.
std::optional<int> Child::wait_exit(Millis timeout) {
    poll_until([this] { return !running(); }, timeout, 10ms);
    return status_;
}

void Child::signal(int sig) {
    if (pid_ > 0 && !status_) kill(pid_, sig);
}

bool Child::write_line(const std::string& line) {
    if (stdin_fd_ < 0) return false;
    std::string s = line + "\n";
    const char* p = s.data();
    std::size_t left = s.size();
    // A pipe may take only part of the line, so the rest is offered again; a signal's interruption
    // is no failure.
    while (left > 0) {
        ssize_t n = write(stdin_fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= std::size_t(n);
    }
    return true;
}

void Child::close_stdin() {
    if (stdin_fd_ >= 0) close(stdin_fd_);
    stdin_fd_ = -1;
}

std::string Child::out() const {
    return read_file_text(out_path_);
}
std::string Child::err() const {
    return read_file_text(err_path_);
}

std::string describe_status(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "wait status " + std::to_string(status);
}

int status_of(const Ran& r) {
    return r.ended && WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1;
}

Ran run_program(const std::vector<std::string>& argv, Millis timeout,
                const std::vector<std::pair<std::string, std::string>>& env) {
    // Declared before the child, so destroyed after it: a program that timed out is killed before
    // its directory goes.
    TempDir tmp("tw-run");
    Child c;
    ChildOptions o;
    o.argv = argv;
    o.env = env;
    o.out_path = tmp / "out";
    o.err_path = tmp / "err";
    Ran r;
    if (!c.start(o, r.err)) return r;
    std::optional<int> st = c.wait_exit(timeout);
    r.ended = st.has_value();
    r.status = st.value_or(0);
    r.out = c.out();
    r.err = r.ended ? c.err() : "did not end within its time: " + c.err();
    return r;
}

std::optional<std::string> run_output(const std::vector<std::string>& argv, Millis timeout,
                                      const std::vector<std::pair<std::string, std::string>>& env) {
    Ran r = run_program(argv, timeout, env);
    if (!r.ok()) return std::nullopt;
    return r.out;
}

// Bytes already in `got` count towards `n`, and it may end up longer than `n`, as each read takes
// up to 512. Polling first keeps a silent line from blocking past the time limit.
bool read_until(int fd, std::vector<std::uint8_t>& got, std::size_t n, Millis timeout) {
    return poll_until(
        [&] {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                std::uint8_t buf[512];
                ssize_t k = ::read(fd, buf, sizeof buf);
                if (k > 0) got.insert(got.end(), buf, buf + k);
            }
            return got.size() >= n;
        },
        timeout, 1ms);
}

bool poll_until(const std::function<bool()>& done, Millis timeout, Millis step) {
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Tested before the clock, so even a zero timeout gets one try. With 25 ms and steps of
        // 10, tries fall at about 0, 10, 20 and 30 ms, and success on the last still counts.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(step);
    }
}

std::string read_file_text(const std::string& path) {
    if (path.empty()) return {};
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Empty lines are kept, but a final line end adds none: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

bool file_exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

std::string program_path(const char* name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
    return {};
}

bool program_on_path(const char* name) {
    return !program_path(name).empty();
}

std::pair<std::string, std::string> quiet_leak_report() {
    const char* now = std::getenv("LSAN_OPTIONS");
    std::string v = now && *now ? std::string(now) + ":" : std::string();
    return {"LSAN_OPTIONS", v + "print_suppressions=0"};
}

std::string tonewright_program() {
    return std::string(TW_BINARY_DIR) + "/tonewright";
}
std::string junosim_program() {
    return std::string(TW_BINARY_DIR) + "/junosim";
}

} // namespace tw::test
