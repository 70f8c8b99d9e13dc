/*
 * Gives end-to-end tests an X server, a window manager on it, and ways to find, type into,
 * measure, close and photograph a window. A display must have been started before the other calls
 * can use its name, and the window manager's start() returns true only after a probe on its own
 * connection has found it ready. Key presses and window lookups run xdotool as a child process.
 * Geometry, close requests and pixels go through libX11, loaded at run time for the length of one
 * call. Failures come back as false, an empty optional or a message, so the test decides what to
 * do with them.
 */
#include "tests/support/e2e_x11.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <png.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace tw::test {

// The checks run in order and the first failure is the one reported. An empty DISPLAY counts the
// same as an unset one.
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

// SIGTERM lets the server clean up, and SIGKILL follows if it has not gone after three seconds. A
// server stopped by pause(true) cannot act on SIGTERM until it is continued, so it goes by the
// second signal, after the full wait.
void PrivateDisplay::stop() {
    server_.signal(SIGTERM);
    if (!server_.wait_exit(3s)) server_.signal(SIGKILL);
}

// Waits after the signal, for up to three seconds, so that the caller normally finds the server
// already gone when this returns.
void PrivateDisplay::kill() {
    server_.signal(SIGKILL);
    server_.wait_exit(3s);
}

void PrivateDisplay::pause(bool paused) {
    server_.signal(paused ? SIGSTOP : SIGCONT);
}

// The kernel lists a connection still in a listening socket's queue in
// /proc/net/unix under the listener's address (Xvfb's are
// "@/tmp/.X11-unix/XN" and "/tmp/.X11-unix/XN"), not listening, in state 02
// (SS_CONNECTING: no process has accepted it yet).
int PrivateDisplay::connections_waiting() const {
    // name_ stays empty until start() has succeeded, and substr(1) on an empty string would throw.
    if (name_.empty()) return 0;
    // For the display ":5" this makes "/tmp/.X11-unix/X5".
    const std::string path = "/tmp/.X11-unix/X" + name_.substr(1);
    std::istringstream lines(read_file_text("/proc/net/unix"));
    std::string line;
    std::getline(lines, line); // the heading
    int waiting = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string num, refs, protocol, flags, type, state, inode, address;
        // A socket bound to no address has a line of seven fields, so reading the eighth fails and
        // the line is skipped.
        if (!(fields >> num >> refs >> protocol >> flags >> type >> state >> inode >> address))
            continue;
        // The address is compared whole, not by its beginning, so display 1 does not count the
        // connections of display 10.
        if (flags == "00000000" && state == "02" && (address == path || address == "@" + path))
            ++waiting;
    }
    return waiting;
}

// Xvfb picks a free display number itself and reports it through a file in dir_. That lets several
// servers start at the same time without agreeing on numbers first. name_ is set only on success.
bool PrivateDisplay::start(std::string& error, const std::string& screen) {
    ChildOptions o;
    // "-displayfd 1" makes the server write its number to standard output, which out_path sends to
    // a file. "-noreset" keeps it from resetting when its last client leaves, which would
    // otherwise happen between two short xdotool runs.
    o.argv = {program_path("Xvfb"), "-displayfd", "1",       "-screen", "0", screen,
              "-nolisten",          "tcp",        "-noreset"};
    if (o.argv[0].empty()) {
        error = "Xvfb is not installed";
        return false;
    }
    o.out_path = dir_ / "display";
    o.err_path = dir_ / "log";
    if (!server_.start(o, error)) return false;
    // The newline marks the number as completely written; without that check "12" could be read as
    // "1". The wait also ends when the server exits, so a server that fails at once does not cost
    // the whole minute.
    bool up = poll_until(
        [this] {
            std::string s = read_file_text(dir_ / "display");
            return s.find('\n') != std::string::npos || !server_.running();
        },
        60s); // a loaded machine, or the test kernel's emulated CPU, takes its time
    std::string number = read_file_text(dir_ / "display");
    // A true `up` may only mean that the server ended, so the number and the process are both
    // checked again here.
    if (!up || number.empty() || !server_.running()) {
        error = "Xvfb did not start: " + read_file_text(dir_ / "log");
        return false;
    }
    // The file's "12\n" becomes ":12".
    name_ = ":" + number.substr(0, number.find('\n'));
    return true;
}

std::optional<std::string> xdotool(const std::string& display, const std::vector<std::string>& args,
                                   Millis timeout) {
    std::vector<std::string> argv = {program_path("xdotool")};
    argv.insert(argv.end(), args.begin(), args.end());
    // The target display goes to the child in its environment, so one test process can work with
    // several displays.
    return run_output(argv, timeout, {{"DISPLAY", display}});
}

// Searches again every 50 ms until a window id can be read or the time is up. A search that fails
// counts as "not yet", because the window may simply not have been made.
std::optional<WindowId> find_window(const std::string& display, pid_t pid, Millis timeout) {
    std::optional<WindowId> found;
    poll_until(
        [&] {
            auto out = xdotool(display, {"search", "--pid", std::to_string(pid), "--name", "."});
            if (!out) return false;
            std::istringstream lines(*out);
            WindowId w = 0;
            // xdotool prints one decimal id per line, and the first is taken. Empty output makes
            // the extraction fail and leaves `found` unset, so the polling goes on.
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
    // xdotool ends the name with a newline, which is not part of the title and would break a
    // comparison with it.
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// Asks for the name only to learn whether the call succeeds. Any other failure of xdotool
// therefore also reads as a window that is gone.
bool window_exists(const std::string& display, WindowId w) {
    return xdotool(display, {"getwindowname", std::to_string(w)}).has_value();
}

// One xdotool run presses the keys in the order given, 20 ms apart. They go to the named window,
// not to whichever one has the focus. True means that xdotool succeeded, not that the window has
// handled the keys yet.
bool send_keys(const std::string& display, WindowId w, const std::vector<std::string>& keysyms) {
    std::vector<std::string> args = {"key", "--window", std::to_string(w), "--delay", "20"};
    args.insert(args.end(), keysyms.begin(), keysyms.end());
    return xdotool(display, args).has_value();
}

namespace {

// libX11 is loaded when needed, so the test runner does not link it; the
// connection opened through it is closed with it.
struct Xlib {
    // RTLD_LOCAL keeps the library's symbols out of later lookups by the rest of the process, so
    // fn() is the way to reach them.
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    Display* dpy = nullptr;
    // Gives null both when the library is missing and when the symbol is, so a caller has one
    // thing to test. The cast is unchecked: F must match the function's declaration in Xlib.h
    // exactly.
    template <typename F> F fn(const char* name) const {
        return lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
    }
    // ready: the functions the caller needs were found.
    Display* connect(const std::string& display, bool ready, std::string& error) {
        // XCloseDisplay is looked for before anything is opened, since the destructor calls it
        // without a test. The returned connection stays owned by this object and must not be
        // closed by the caller.
        auto open = fn<Display* (*)(const char*)>("XOpenDisplay");
        if (!ready || !open || !fn<int (*)(Display*)>("XCloseDisplay")) {
            error = "libX11 could not be loaded";
            return nullptr;
        }
        dpy = open(display.c_str());
        if (!dpy) error = "cannot open display " + display;
        return dpy;
    }
    ~Xlib() {
        // The connection is closed first, because the function that closes it lives in the library
        // being unloaded.
        if (dpy) fn<int (*)(Display*)>("XCloseDisplay")(dpy);
        if (lib) dlclose(lib);
    }
};

} // namespace

namespace {

// What a window manager has done of its start on a display, looked at
// through a connection of the test's own.
class WindowManagerProbe {
  public:
    // Looks up every function before connecting, so that one `ready` value covers them all and
    // later code can call them untested. On failure dpy_ stays null and the message is dropped;
    // not_ready() reports the failure in its own words.
    explicit WindowManagerProbe(const std::string& display) {
        atom_ = x_.fn<Atom (*)(Display*, const char*, Bool)>("XInternAtom");
        property_ =
            x_.fn<int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                          unsigned long*, unsigned long*, unsigned char**)>("XGetWindowProperty");
        release_ = x_.fn<int (*)(void*)>("XFree");
        root_ = x_.fn<Window (*)(Display*)>("XDefaultRootWindow");
        select_ = x_.fn<int (*)(Display*, Window, long)>("XSelectInput");
        sync_ = x_.fn<int (*)(Display*, Bool)>("XSync");
        on_error_ = x_.fn<Handler (*)(Handler)>("XSetErrorHandler");
        attributes_ =
            x_.fn<Status (*)(Display*, Window, XWindowAttributes*)>("XGetWindowAttributes");
        create_ = x_.fn<Window (*)(Display*, Window, int, int, unsigned, unsigned, unsigned,
                                   unsigned long, unsigned long)>("XCreateSimpleWindow");
        destroy_ = x_.fn<int (*)(Display*, Window)>("XDestroyWindow");
        send_ = x_.fn<Status (*)(Display*, Window, Bool, long, XEvent*)>("XSendEvent");
        std::string error;
        dpy_ = x_.connect(display,
                          atom_ && property_ && release_ && root_ && select_ && sync_ &&
                              on_error_ && attributes_ && create_ && destroy_ && send_,
                          error);
        // Never mapped: only the frame-extents request is made for it.
        if (dpy_) asking_ = create_(dpy_, root_(dpy_), 0, 0, 1, 1, 0, 0, 0);
    }
    // This body runs before x_ is destroyed, so the connection is still open for the request.
    ~WindowManagerProbe() {
        if (dpy_ && asking_) destroy_(dpy_, asking_);
    }
    WindowManagerProbe(const WindowManagerProbe&) = delete;
    WindowManagerProbe& operator=(const WindowManagerProbe&) = delete;

    // Each step only once the one before it holds, so the test never takes
    // the screen's redirect from a window manager that has not yet asked.
    // "" when it is ready; else the step it has not yet reached.
    std::string not_ready() {
        // The connection is tried once, in the constructor, so this answer stays the same for the
        // probe's whole life.
        if (!dpy_) return "the display cannot be opened";
        if (!names_a_window_that_exists())
            return "it has not named itself on the root window (_NET_SUPPORTING_WM_CHECK)";
        if (!holds_the_redirect()) return "it does not hold the root window's SubstructureRedirect";
        if (!answered_frame_extents()) return "it has not answered a request for frame extents";
        return {};
    }

  private:
    using Handler = int (*)(Display*, XErrorEvent*);
    // Static because an Xlib error handler is a plain function pointer: the lambda below cannot
    // capture `this`.
    static inline int error_code = 0;

    // A request whose error is expected: its code (0 for none).
    template <typename F> int error_of(F request) {
        error_code = 0;
        // The handler is one setting for the whole process, so the previous one is kept and put
        // back. Xlib's default handler would end the test runner on an expected error.
        Handler before = on_error_([](Display*, XErrorEvent* e) {
            error_code = e->error_code;
            return 0;
        });
        request();
        // Requests are buffered and their errors arrive later. XSync waits until the server has
        // dealt with everything sent, so the error reaches this handler before the old one
        // returns.
        sync_(dpy_, False);
        on_error_(before);
        return error_code;
    }

    // The first `count` 32-bit items of a window's property; false when it has fewer.
    bool property(Window w, const char* name, long count, std::vector<long>& out) {
        // This runs outside error_of(), so `w` must be a window sure to exist, such as the root or
        // asking_. A property longer than `count` is cut to `count` items and still passes.
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        int got = property_(dpy_, w, atom_(dpy_, name, False), 0, count, False, AnyPropertyType,
                            &type, &format, &n, &after, &data);
        out.clear();
        // Xlib hands over format 32 items as an array of long, even where long has 64 bits, hence
        // the cast to long and not to a 32-bit type. A property that is not set gives format 0.
        if (got == Success && data && format == 32)
            out.assign(reinterpret_cast<const long*>(data),
                       reinterpret_cast<const long*>(data) + n);
        if (data) release_(data);
        return long(out.size()) == count;
    }

    // _NET_SUPPORTING_WM_CHECK, which an EWMH window manager sets on the root
    // window once it has the screen, naming a window of its own.
    bool names_a_window_that_exists() {
        std::vector<long> v;
        if (!property(root_(dpy_), "_NET_SUPPORTING_WM_CHECK", 1, v)) return false;
        XWindowAttributes a{};
        Status ok = 0;
        // The property can outlive the window it names, for instance after an earlier window
        // manager has gone. Asking for the attributes then raises BadWindow, which is caught here
        // and counts as not ready.
        int code = error_of([&] { ok = attributes_(dpy_, Window(v[0]), &a); });
        return code == 0 && ok;
    }

    // Only one client can select SubstructureRedirect on the root window: the
    // window manager. Another one asking for it gets BadAccess.
    bool holds_the_redirect() {
        int code = error_of([&] { select_(dpy_, root_(dpy_), SubstructureRedirectMask); });
        // No error means that nobody held the redirect and this probe has just taken it. It is
        // given back at once, or the window manager's own request would be the one to get
        // BadAccess.
        if (code == 0) error_of([&] { select_(dpy_, root_(dpy_), NoEventMask); });
        return code == BadAccess;
    }

    // _NET_REQUEST_FRAME_EXTENTS: the window manager answers it from its event
    // loop, where it also takes the windows that are mapped. Asked again at
    // every look: a request sent before it listened went to no one.
    bool answered_frame_extents() {
        std::vector<long> v;
        // The answer is a property set on asking_, usually found at a later look than the one that
        // sent the request.
        if (property(asking_, "_NET_FRAME_EXTENTS", 4, v)) return true;
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = asking_;
        e.xclient.message_type = atom_(dpy_, "_NET_REQUEST_FRAME_EXTENTS", False);
        e.xclient.format = 32;
        // The masks make the server deliver the message to clients that selected either event on
        // the root window, which is how it reaches the window manager.
        send_(dpy_, root_(dpy_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        // Pushes the message out of Xlib's buffer now; it would otherwise wait there until a later
        // request.
        sync_(dpy_, False);
        return false;
    }

    // Declared first and so destroyed last of the members. It owns the connection that dpy_
    // borrows and the library that the function pointers below lead into.
    Xlib x_;
    Display* dpy_ = nullptr;
    Window asking_ = 0;
    Atom (*atom_)(Display*, const char*, Bool) = nullptr;
    int (*property_)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                     unsigned long*, unsigned char**) = nullptr;
    int (*release_)(void*) = nullptr;
    Window (*root_)(Display*) = nullptr;
    int (*select_)(Display*, Window, long) = nullptr;
    int (*sync_)(Display*, Bool) = nullptr;
    Handler (*on_error_)(Handler) = nullptr;
    Status (*attributes_)(Display*, Window, XWindowAttributes*) = nullptr;
    Window (*create_)(Display*, Window, int, int, unsigned, unsigned, unsigned, unsigned long,
                      unsigned long) = nullptr;
    int (*destroy_)(Display*, Window) = nullptr;
    Status (*send_)(Display*, Window, Bool, long, XEvent*) = nullptr;
};

} // namespace

bool WindowManager::start(const std::string& display, std::string& error) {
    ChildOptions o;
    o.argv = {program_path("openbox")};
    if (o.argv[0].empty()) {
        error = "openbox is not installed";
        return false;
    }
    // Both directories point into the temporary one, so the settings of the user running the tests
    // do not change how windows are framed.
    o.env = {{"DISPLAY", display}, {"XDG_CONFIG_HOME", dir_.path()}, {"HOME", dir_.path()}};
    o.err_path = dir_ / "log";
    if (!wm_.start(o, error)) return false;
    // Ready once it manages windows: a window mapped before that may never
    // be framed.
    WindowManagerProbe probe(display);
    // Lives outside the poll so that the message below can name the last step still missing when
    // time ran out.
    std::string missing;
    bool up = poll_until(
        [&] {
            missing = probe.not_ready();
            return missing.empty() || !wm_.running();
        },
        60s, 50ms); // a loaded machine starts it late
    // The poll also ends when openbox exits, so `up` alone does not prove it ready. If it crashed,
    // `up` is true but running() is false, and the message says "it ended".
    if (!up || !wm_.running()) {
        error = "openbox is not ready (" + (wm_.running() ? missing : std::string("it ended")) +
                "): " + read_file_text(dir_ / "log");
        return false;
    }
    return true;
}

std::string WindowManager::state() {
    if (wm_.running()) return "openbox runs";
    // The zero timeout collects the exit status without waiting. No status is taken to mean that
    // it was never started.
    std::optional<int> status = wm_.wait_exit(0ms);
    return "openbox ended (" + (status ? describe_status(*status) : std::string("not started")) +
           "): " + read_file_text(dir_ / "log");
}

// Pass a freshly made WindowFrame: the frame extents and the minimum size are written only when
// the window has them, so old values would otherwise remain.
bool window_frame(const std::string& display, WindowId w, WindowFrame& out, std::string& error) {
    Xlib x;
    auto attributes =
        x.fn<Status (*)(Display*, Window, XWindowAttributes*)>("XGetWindowAttributes");
    auto translate = x.fn<Bool (*)(Display*, Window, Window, int, int, int*, int*, Window*)>(
        "XTranslateCoordinates");
    auto atom = x.fn<Atom (*)(Display*, const char*, Bool)>("XInternAtom");
    auto property =
        x.fn<int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                     unsigned long*, unsigned char**)>("XGetWindowProperty");
    auto release = x.fn<int (*)(void*)>("XFree");
    auto hints = x.fn<Status (*)(Display*, Window, XSizeHints*, long*)>("XGetWMNormalHints");
    Display* dpy =
        x.connect(display, attributes && translate && atom && property && release && hints, error);
    if (!dpy) return false;
    XWindowAttributes a{};
    Window child = 0;
    // Translating the window's own (0, 0) to the root gives its place on the screen. The x and y
    // in its attributes would not do, since they are relative to the parent, which is the frame
    // once a window manager has put one around it.
    if (!attributes(dpy, Window(w), &a) ||
        !translate(dpy, Window(w), a.root, 0, 0, &out.x, &out.y, &child)) {
        error = "the window is not there";
        return false;
    }
    out.width = a.width;
    out.height = a.height;
    XWindowAttributes root{};
    attributes(dpy, a.root, &root);
    out.screen_width = root.width;
    out.screen_height = root.height;
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (property(dpy, Window(w), atom(dpy, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                 AnyPropertyType, &type, &format, &n, &after, &data) == Success &&
        data && format == 32 && n == 4) {
        const long* e = reinterpret_cast<const long*>(data);
        // The property's order is left, right, top, bottom. Extents of 1, 1, 20, 5 mean a title
        // bar of 20 pixels above and a border of 5 below.
        out.left = int(e[0]), out.right = int(e[1]), out.top = int(e[2]), out.bottom = int(e[3]);
    }
    if (data) release(data);
    XSizeHints h{};
    long supplied = 0;
    // The flag tells whether the program supplied a minimum size; without it the two fields mean
    // nothing.
    if (hints(dpy, Window(w), &h, &supplied) && (h.flags & PMinSize))
        out.min_width = h.min_width, out.min_height = h.min_height;
    return true;
}

bool press_close_button(const std::string& display, WindowId w, std::string& error) {
    Xlib x;
    auto atom = x.fn<Atom (*)(Display*, const char*, Bool)>("XInternAtom");
    auto send = x.fn<Status (*)(Display*, Window, Bool, long, XEvent*)>("XSendEvent");
    auto flush = x.fn<int (*)(Display*)>("XFlush");
    Display* dpy = x.connect(display, atom && send && flush, error);
    if (!dpy) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = Window(w);
    e.xclient.message_type = atom(dpy, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    // The first item names the protocol and the second carries a time, as WM_PROTOCOLS messages
    // are laid out.
    e.xclient.data.l[0] = long(atom(dpy, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that created the window.
    // Success here says only that the event was sent; the program may still ask the user or stay
    // open, so a test has to watch for the window to go.
    bool sent = send(dpy, Window(w), False, NoEventMask, &e) != 0;
    flush(dpy);
    if (!sent) error = "XSendEvent failed";
    return sent;
}

bool capture_window(const std::string& display, WindowId w, WindowPicture& out,
                    std::string& error) {
    Xlib x;
    auto attributes =
        x.fn<Status (*)(Display*, Window, XWindowAttributes*)>("XGetWindowAttributes");
    auto get =
        x.fn<XImage* (*)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int)>(
            "XGetImage");
    using Handler = int (*)(Display*, XErrorEvent*);
    auto on_error = x.fn<Handler (*)(Handler)>("XSetErrorHandler");
    auto sync = x.fn<int (*)(Display*, Bool)>("XSync");
    Display* dpy = x.connect(display, attributes && get && on_error && sync, error);
    if (!dpy) return false;
    // A window not wholly on the screen cannot be read: an error to report,
    // not Xlib's default of ending the process.
    static bool failed;
    // The flag is static so that the captureless handler can reach it, and it still holds the last
    // call's result until it is cleared here.
    failed = false;
    Handler before = on_error([](Display*, XErrorEvent*) {
        failed = true;
        return 0;
    });
    XWindowAttributes a{};
    XImage* img = nullptr;
    if (attributes(dpy, Window(w), &a))
        img = get(dpy, Window(w), 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    // Any error still on its way must arrive while this function's handler is in place.
    sync(dpy, False);
    on_error(before);
    if (failed && img) {
        XDestroyImage(img);
        img = nullptr;
    }
    if (!img) {
        error = "the window's image could not be read";
        return false;
    }
    out.width = a.width;
    out.height = a.height;
    out.rgb.assign(std::size_t(a.width) * a.height, 0);
    for (int y = 0; y < a.height; ++y)
        for (int xx = 0; xx < a.width; ++xx) {
            unsigned long p = XGetPixel(img, xx, y);
            // Scales one colour channel to 0..255 from whatever bits the mask covers. For the mask
            // 0xF800 the shift is 11 and the mask becomes 31, so a raw 31 gives 255 and a raw 16
            // gives 16 * 255 / 31 = 131. An empty mask gives 0, with 1 as divisor to avoid
            // dividing by zero.
            auto part = [p](unsigned long mask) {
                int shift = 0;
                while (mask && !(mask & 1))
                    mask >>= 1, ++shift;
                return std::uint32_t(((p >> shift) & mask) * 255 / (mask ? mask : 1));
            };
            out.rgb[std::size_t(y) * a.width + xx] =
                part(img->red_mask) << 16 | part(img->green_mask) << 8 | part(img->blue_mask);
        }
    // XDestroyImage and XGetPixel are macros that call through pointers in the image itself, so
    // they need no lookup by name. The library must still be loaded here, which `x` sees to until
    // the return.
    XDestroyImage(img);
    return true;
}

bool write_window_png(const WindowPicture& p, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && !setjmp(png_jmpbuf(png));
    if (ok) {
        png_init_io(png, f);
        png_set_IHDR(png, info, png_uint_32(p.width), png_uint_32(p.height), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // One buffer is used again for each row, three bytes to a pixel with no padding.
        std::vector<png_byte> row(std::size_t(p.width) * 3);
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                std::uint32_t c = p.at(x, y);
                // The cast keeps the low eight bits, so 0x123456 is written as 0x12, 0x34, 0x56.
                row[std::size_t(x) * 3] = png_byte(c >> 16);
                row[std::size_t(x) * 3 + 1] = png_byte(c >> 8);
                row[std::size_t(x) * 3 + 2] = png_byte(c);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return ok;
}

} // namespace tw::test
