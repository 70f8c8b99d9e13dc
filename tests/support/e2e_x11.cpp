#include "tests/support/e2e_x11.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <sstream>

namespace tw::test {

std::string window_tests_unavailable() {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) return "DISPLAY is not set (the test command starts Xvfb for these tests)";
    if (!program_on_path("Xvfb")) return "Xvfb is not installed";
    if (!program_on_path("xdotool")) return "xdotool is not installed";
    return {};
}

PrivateDisplay::~PrivateDisplay() {
    stop();
}

void PrivateDisplay::stop() {
    server_.signal(SIGTERM);
    if (!server_.wait_exit(3s)) server_.signal(SIGKILL);
}

bool PrivateDisplay::start(std::string& error) {
    ChildOptions o;
    o.argv = {program_path("Xvfb"), "-displayfd", "1",   "-screen", "0",
              "1024x768x24",        "-nolisten",  "tcp", "-noreset"};
    if (o.argv[0].empty()) {
        error = "Xvfb is not installed";
        return false;
    }
    o.out_path = dir_ / "display";
    o.err_path = dir_ / "log";
    if (!server_.start(o, error)) return false;
    bool up = poll_until(
        [this] {
            std::string s = read_file_text(dir_ / "display");
            return s.find('\n') != std::string::npos || !server_.running();
        },
        10s);
    std::string number = read_file_text(dir_ / "display");
    if (!up || number.empty() || !server_.running()) {
        error = "Xvfb did not start: " + read_file_text(dir_ / "log");
        return false;
    }
    name_ = ":" + number.substr(0, number.find('\n'));
    return true;
}

std::optional<std::string> xdotool(const std::string& display, const std::vector<std::string>& args,
                                   Millis timeout) {
    std::vector<std::string> argv = {program_path("xdotool")};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_output(argv, timeout, {{"DISPLAY", display}});
}

std::optional<WindowId> find_window(const std::string& display, pid_t pid, Millis timeout) {
    std::optional<WindowId> found;
    poll_until(
        [&] {
            auto out = xdotool(display, {"search", "--pid", std::to_string(pid), "--name", "."});
            if (!out) return false;
            std::istringstream lines(*out);
            WindowId w = 0;
            if (lines >> w) found = w;
            return found.has_value();
        },
        timeout, 50ms);
    return found;
}

std::string window_name(const std::string& display, WindowId w) {
    auto out = xdotool(display, {"getwindowname", std::to_string(w)});
    if (!out) return {};
    std::string s = *out;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

bool window_exists(const std::string& display, WindowId w) {
    return xdotool(display, {"getwindowname", std::to_string(w)}).has_value();
}

bool send_keys(const std::string& display, WindowId w, const std::vector<std::string>& keysyms) {
    std::vector<std::string> args = {"key", "--window", std::to_string(w), "--delay", "20"};
    args.insert(args.end(), keysyms.begin(), keysyms.end());
    return xdotool(display, args).has_value();
}

namespace {

// libX11 is loaded when needed, so the test runner does not link it.
struct Xlib {
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    template <typename F> F fn(const char* name) const {
        return lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
    }
    ~Xlib() {
        if (lib) dlclose(lib);
    }
};

} // namespace

bool press_close_button(const std::string& display, WindowId w, std::string& error) {
    Xlib x;
    auto open = x.fn<Display* (*)(const char*)>("XOpenDisplay");
    auto atom = x.fn<Atom (*)(Display*, const char*, Bool)>("XInternAtom");
    auto send = x.fn<Status (*)(Display*, Window, Bool, long, XEvent*)>("XSendEvent");
    auto flush = x.fn<int (*)(Display*)>("XFlush");
    auto close = x.fn<int (*)(Display*)>("XCloseDisplay");
    if (!open || !atom || !send || !flush || !close) {
        error = "libX11 could not be loaded";
        return false;
    }
    Display* dpy = open(display.c_str());
    if (!dpy) {
        error = "cannot open display " + display;
        return false;
    }
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = Window(w);
    e.xclient.message_type = atom(dpy, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(atom(dpy, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    bool sent = send(dpy, Window(w), False, NoEventMask, &e) != 0;
    flush(dpy);
    close(dpy);
    if (!sent) error = "XSendEvent failed";
    return sent;
}

} // namespace tw::test
