/*
 * Runs a private cupsd as a child process and hands back the bytes that its queue's jobs leave in
 * the capture file. start() checks the machine, writes the configuration, forks the scheduler,
 * waits for its socket and only then creates the queue, because lpadmin talks to that socket. The
 * methods share pid_: above 0 it names a child still to be reaped. A start that fails after the
 * fork may leave that child running until stop() or the destructor ends it.
 */
#include "tests/support/printer_cups_server.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tw::test {

namespace fs = std::filesystem;

namespace {

constexpr const char* cupsd_path = "/usr/sbin/cupsd";
constexpr const char* server_bin = "/usr/lib/cups"; // filters, daemons, the stock backends

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Really connects instead of looking for the file, since a socket's file can exist with nobody
// listening on it.
bool can_connect(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    // Copies at most one byte less than the array holds, so the zeroed last byte still ends the
    // path.
    path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// Single quotes for the shell; the paths are our own temporary ones.
std::string shell_quoted(const std::string& s) {
    std::string q = "'";
    // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
    // quote added and the string opened again: it's becomes 'it'\''s'.
    for (char ch : s)
        q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return q + "'";
}

} // namespace

bool CupsServer::write_config(std::string& why) {
    const std::string d = dir_.path();
    for (const char* sub : {"conf", "spool", "cache", "state", "tmp", "log", "bin/backend"})
        fs::create_directories(d + "/" + sub);
    // The scheduler's programs, but our own backend directory.
    std::error_code ec;
    // Links each entry of the system's directory into our own, so cupsd finds its usual programs
    // there. "backend" is skipped because that name is already a real directory here, holding the
    // capture backend alone.
    for (const auto& entry : fs::directory_iterator(server_bin, ec)) {
        if (entry.path().filename() == "backend") continue;
        fs::create_directory_symlink(entry.path(), d + "/bin/" + entry.path().filename().string(),
                                     ec);
    }
    const std::string backend = d + "/bin/backend/capture";
    fs::copy_file(std::string(TW_SOURCE_DIR) + "/tests/cups/capture", backend, ec);
    // CUPS runs a backend as root only when root owns it and others cannot
    // read or run it.
    if (ec || ::chmod(backend.c_str(), 0700) != 0) {
        why = "cannot install the capture backend in " + backend;
        return false;
    }

    std::ofstream conf(d + "/conf/cupsd.conf");
    conf << "Listen " << socket_ << "\n"
         << "Browsing No\n"
         << "BrowseLocalProtocols none\n"
         << "WebInterface No\n"
         << "LogLevel info\n"
         << "DefaultAuthType None\n"
         << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
         << "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
         << "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n"
         << "</Policy>\n";
    std::ofstream files(d + "/conf/cups-files.conf");
    files << "ServerRoot " << d << "/conf\n"
          << "RequestRoot " << d << "/spool\n"
          << "CacheDir " << d << "/cache\n"
          << "StateDir " << d << "/state\n"
          << "TempDir " << d << "/tmp\n"
          << "ServerBin " << d << "/bin\n"
          << "ServerKeychain " << d << "/conf/ssl\n"
          << "CreateSelfSignedCerts no\n"
          << "Printcap " << d << "/state/printcap\n"
          << "AccessLog " << d << "/log/access_log\n"
          << "ErrorLog " << d << "/log/error_log\n"
          << "PageLog " << d << "/log/page_log\n"
          << "SystemGroup root\n";
    // Closed before the check, because buffered text may reach the disk only now and a failed
    // write would show only then.
    conf.close();
    files.close();
    if (!conf || !files) {
        why = "cannot write the configuration in " + d;
        return false;
    }
    return true;
}

// Tries 200 times, 50 ms apart, so about 10 seconds. A child that has ended is noticed at once
// instead of after the full wait.
bool CupsServer::wait_for_socket(std::string& why) {
    for (int k = 0; k < 200; ++k) {
        if (can_connect(socket_)) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child is reaped, so its number may be given to another process; -1 keeps stop()
            // from signalling that one.
            pid_ = -1;
            why = "cupsd ended at start-up:\n" + log();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    why = "cupsd did not listen on " + socket_ + ":\n" + log();
    return false;
}

bool CupsServer::start(const std::string& queue, std::string& why) {
    if (::access(cupsd_path, X_OK) != 0) {
        why = "cupsd is not installed";
        return false;
    }
    if (::geteuid() != 0) {
        why = "a private cupsd runs its capture backend as root only when started as root";
        return false;
    }
    if (dir_.path().empty()) {
        why = "no temporary directory";
        return false;
    }
    socket_ = dir_ / "cups.sock";
    capture_ = dir_ / "captured";
    if (!write_config(why)) return false;

    // Built before the fork, so that the child has only system calls left to make before it
    // becomes cupsd.
    const std::string out = dir_ / "log/cupsd.out";
    const std::string conf = dir_ / "conf/cupsd.conf";
    const std::string files = dir_ / "conf/cups-files.conf";
    pid_ = ::fork();
    if (pid_ < 0) {
        why = "fork failed";
        return false;
    }
    // In the child: output goes to a file that log() reads. If the exec fails, _exit ends the
    // child without running the test program's exit handlers or flushing its copied buffers, and
    // wait_for_socket() then sees it end.
    if (pid_ == 0) {
        int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        ::execl(cupsd_path, "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (!wait_for_socket(why)) return false;
    // The part of the device URI before the colon names the backend program, the rest is the file
    // to capture into. "raw" passes the job's bytes on unfiltered, and -E after -p enables the
    // queue and lets it accept jobs.
    if (!admin("lpadmin", "-p " + shell_quoted(queue) + " -v " +
                              shell_quoted("capture:" + capture_) + " -m raw -E")) {
        why = "lpadmin could not create the queue:\n" + log();
        return false;
    }
    return true;
}

// Asks politely first and polls for about 5 seconds (100 times 50 ms), then kills and waits for
// the end. Calling it again does nothing, as pid_ is -1 by then.
void CupsServer::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int k = 0; k < 100; ++k) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

// args reaches the shell as it stands, so the caller quotes any value that needs it, as start()
// does with the queue name.
bool CupsServer::admin(const std::string& tool, const std::string& args) {
    const std::string cmd = tool + " -h " + shell_quoted(socket_) + " " + args + " >>" +
                            shell_quoted(dir_ / "log/tools.out") + " 2>&1";
    return std::system(cmd.c_str()) == 0;
}

std::string CupsServer::log() const {
    return slurp(dir_ / "log/cupsd.out") + slurp(dir_ / "log/error_log") +
           slurp(dir_ / "log/tools.out");
}

// Reads before it first sleeps, so a timeout of 0 still gives one look; 100 gives three, at 0, 50
// and 100 ms. When time runs out, the shorter content is returned and the caller must check the
// size.
std::string CupsServer::captured(std::size_t size, int timeout_ms) const {
    std::string got;
    for (int waited = 0; waited <= timeout_ms; waited += 50) {
        got = slurp(capture_);
        if (got.size() >= size) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return got;
}

} // namespace tw::test
