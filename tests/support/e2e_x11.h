// The X side of the end-to-end tests: a private Xvfb server for each test
// (tests run in parallel and must not type into each other's windows), and
// the editor's window reached through xdotool.
#pragma once

#include "tests/support/e2e_process.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tw::test {

// Why window tests cannot run here ("" when they can): no DISPLAY (the test
// command provides one), or Xvfb or xdotool missing.
std::string window_tests_unavailable();

// Held in one place, as its Child is (not copied).
class PrivateDisplay {
  public:
    ~PrivateDisplay(); // stops the server

    // `screen`: its size and depth, as Xvfb takes it ("1920x1080x24").
    bool start(std::string& error, const std::string& screen = "1024x768x24");
    void stop();             // the server goes away, as when the user's X session ends
    void kill();             // the server is gone at once (SIGKILL), as when it crashes
    void pause(bool paused); // the server stops answering (SIGSTOP), or goes on (SIGCONT)
    // Connections made to the server that it has not yet taken (accept()ed):
    // while it is paused, each client that has reached its wait for the server.
    int connections_waiting() const;
    const std::string& name() const { return name_; } // ":N"

  private:
    Child server_;
    TempDir dir_{"tw-xvfb"};
    std::string name_;
};

using WindowId = unsigned long;

// xdotool on `display`: its standard output, nullopt when it failed.
std::optional<std::string> xdotool(const std::string& display, const std::vector<std::string>& args,
                                   Millis timeout = 5s);

// The first window of process `pid` that has a name, once it has appeared.
std::optional<WindowId> find_window(const std::string& display, pid_t pid, Millis timeout);
std::string window_name(const std::string& display, WindowId w); // "" when it is gone
bool window_exists(const std::string& display, WindowId w);

// Key presses sent to the window, named as X keysyms ("F10", "Return", "y").
bool send_keys(const std::string& display, WindowId w, const std::vector<std::string>& keysyms);

// A window manager (openbox, as Debian has it) on the display, for as long as
// this lives; false when it is not installed or did not become ready.
class WindowManager {
  public:
    // Returns once it manages the windows mapped from then on.
    bool start(const std::string& display, std::string& error);
    std::string state(); // whether it still runs, for a failure's message

  private:
    Child wm_;
    TempDir dir_{"tw-wm"};
};

// Where a window is on the screen and what its window manager put around it.
struct WindowFrame {
    int x = 0, y = 0, width = 0, height = 0;      // the window's inside, on the screen
    int left = 0, right = 0, top = 0, bottom = 0; // _NET_FRAME_EXTENTS (0 without a frame)
    int min_width = 0, min_height = 0;            // its minimum size hint (0: none)
    int screen_width = 0, screen_height = 0;
};
bool window_frame(const std::string& display, WindowId w, WindowFrame& out, std::string& error);

// What a window manager does when the user clicks the window's close button:
// a WM_DELETE_WINDOW message of the WM_PROTOCOLS the window takes part in.
bool press_close_button(const std::string& display, WindowId w, std::string& error);

// The window's pixels as the X server holds them, 0xRRGGBB, row by row.
struct WindowPicture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;
    std::uint32_t at(int x, int y) const { return rgb[std::size_t(y) * width + x]; }
};
bool capture_window(const std::string& display, WindowId w, WindowPicture& out, std::string& error);
// Saves such a picture as an RGB PNG (to look at when a test fails).
bool write_window_png(const WindowPicture& p, const std::string& path);

} // namespace tw::test
