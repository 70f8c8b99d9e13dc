// The SDL host in a real window: keys typed into it, PrtSc, the one wait and
// what ends it, presenting the visible page, the title, the beep. Needs an X
// display (the test command starts one) and xdotool; skipped without them.
#include "host/midi/raw/raw_transport.h"
#include "host/window/sdl_host.h"
#include "pc/ega.h"
#include "pc/ega_palette.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/midi_transport.h"
#include "tests/support/e2e_x11.h"
#include "tests/support/pc_reset.h"
#include "tests/support/png_reader.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <pty.h>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

// libdbus, which SDL opens for the screen saver and input methods, keeps a
// buffer for the life of the process on purpose; the leak checker of the
// sanitizer build is told so (one definition for the whole test runner).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace tw {
namespace {

using Codes = std::vector<int>;

std::string command_output(const std::string& cmd) {
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p))
            out += buf;
        ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// This machine's X server refuses a connection now and then: a tool that could
// not connect is run again.
int run_x_tool(const std::string& cmd) {
    int rc = -1;
    for (int attempt = 0; attempt < 5 && rc != 0; ++attempt)
        rc = std::system(cmd.c_str());
    return rc;
}

bool have_xdotool() {
    return std::system("command -v xdotool >/dev/null 2>&1") == 0;
}

// A port that names the window, so that xdotool finds this test's window among others.
struct NamingPort : MidiTransport {
    std::string shown;
    std::string name() const override { return shown; }
    bool receive(std::uint8_t&) override { return false; }
    void send(const std::uint8_t*, std::size_t) override {}
};

class SdlHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        hold_display();
        open_window();
    }
    void open_window(SdlScreenOptions o = {1, false}) {
        pc_.reset();
        host_.reset();
        host_ = std::make_unique<SdlHost>(o);
        pc_ = std::make_unique<Pc>(*host_);
        ASSERT_TRUE(host_->start_graphics());
        static int windows = 0;
        name_ = "test-" + std::to_string(::getpid()) + "-" + std::to_string(++windows);
        naming_.shown = name_;
        host_->set_transport(&naming_);
        window_.clear();
    }
    void TearDown() override {
        pc_.reset();
        host_.reset();
        if (lock_ >= 0) ::close(lock_);
    }

    // The keyboard's modifier state belongs to the whole X server: keys that
    // another test types there at the same time (Shift, Alt) would change
    // what this one sees. These tests share the display one at a time.
    void hold_display() {
        const char* dir = std::getenv("TW_TEST_RUN_DIR");
        std::string path = std::string(dir && *dir ? dir : "/tmp") + "/tonewright-display" +
                           std::getenv("DISPLAY") + ".lock";
        lock_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (lock_ >= 0) ::flock(lock_, LOCK_EX);
    }
    int lock_ = -1;

    std::string window() {
        if (window_.empty()) {
            run_for(50'000); // the window and its title reach the X server
            for (int attempt = 0; attempt < 5 && window_.empty(); ++attempt)
                window_ = command_output("timeout 20 xdotool search --sync --limit 1 --name "
                                         "'^TONEWRIGHT - " +
                                         name_ + "$' 2>/dev/null");
        }
        return window_;
    }

    // Types `keys` (xdotool key names) and then "z", and returns the codes that
    // arrived before the z's.
    Codes type(const std::string& keys) {
        std::string cmd = "xdotool key --window " + window() + " " + keys + " z";
        EXPECT_EQ(run_x_tool(cmd), 0) << cmd;
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        Codes got;
        while (got.empty() || got.back() != 'z') {
            if (std::chrono::steady_clock::now() > give_up) {
                ADD_FAILURE() << "the keys never arrived";
                break;
            }
            host_->wait(host_->now_us() + 100'000);
            while (test::pc().keyboard.waiting())
                got.push_back(getch());
        }
        if (!got.empty() && got.back() == 'z') got.pop_back();
        return got;
    }

    // Waits through the host for `us` of real time, whatever events come meanwhile.
    void run_for(std::int64_t us) {
        std::int64_t end = host_->now_us() + us;
        while (host_->now_us() < end)
            host_->wait(end);
    }

    std::unique_ptr<SdlHost> host_;
    std::unique_ptr<Pc> pc_;
    std::string name_, window_;
    NamingPort naming_;
};

TEST_F(SdlHostTest, KeysTypedInTheWindowArriveAsPcCodes) {
    if (!have_xdotool()) GTEST_SKIP() << "no xdotool";
    ASSERT_FALSE(window().empty());
    const struct {
        const char* keys;
        Codes codes;
    } cases[] = {
        {"F1", {0, 59}},
        {"F10", {0, 68}},
        {"shift+F1", {0, 84}},
        {"ctrl+F2", {0, 95}},
        {"alt+F3", {0, 106}},
        {"F12", {0, 134}},
        {"alt+2", {0, 121}}, // no '2' besides it
        {"alt+q", {0, 16}},
        {"a", {'a'}},
        {"shift+a", {'A'}},
        {"ctrl+a", {1}},
        {"ctrl+z", {26}},
        {"ctrl+h", {8}},            // Backspace's code, as on a PC
        {"ctrl+bracketleft", {27}}, // ESC's
        {"space", {' '}},
        {"exclam", {'!'}},
        {"Return", {13}},
        {"Escape", {27}},
        {"BackSpace", {8}},
        {"Tab", {9}},
        {"Up Down Left Right", {0, 72, 0, 80, 0, 75, 0, 77}},
        {"Home End Prior Next Insert Delete", {0, 71, 0, 79, 0, 73, 0, 81, 0, 82, 0, 83}},
        {"KP_Up KP_Home KP_Delete", {0, 72, 0, 71, 0, 83}}, // the keypad without NumLock
        {"KP_Enter", {13}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.keys);
        EXPECT_EQ(type(t.keys), t.codes);
    }
}

TEST_F(SdlHostTest, PrtScSavesTheVisiblePageAndIsNoKeyOfTheEditor) {
    if (!have_xdotool()) GTEST_SKIP() << "no xdotool";
    test::TempDir dir("tw-sdl");
    ASSERT_FALSE(dir.path().empty());
    host_->set_screenshot_dir(dir.path());
    for (int y = 0; y < Ega::height; ++y)
        for (int x = 0; x < Ega::width; ++x)
            test::pc().ega.page[1][y][x] = std::uint8_t((x / 8 + y / 8) & 15);
    test::pc().ega.visual = 1;
    ++test::pc().ega.version[1];

    EXPECT_EQ(type("Print"), Codes{});
    std::vector<std::string> files = dir.files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].rfind("tonewright-", 0), 0u) << files[0];
    static std::uint8_t picture[Ega::height][Ega::width];
    std::string error;
    ASSERT_TRUE(read_png_page((dir.path() + "/" + files[0]).c_str(), picture, error)) << error;
    EXPECT_EQ(std::memcmp(picture, test::pc().ega.page[1], sizeof picture), 0);

    // Taken again: a second picture, the first one left alone.
    EXPECT_EQ(type("Print"), Codes{});
    EXPECT_EQ(dir.files().size(), 2u);
}

TEST_F(SdlHostTest, WakeFromAnotherThreadEndsAWait) {
    run_for(100'000); // the new window's own events are over
    std::thread t([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        host_->wake();
    });
    auto before = std::chrono::steady_clock::now();
    host_->wait(host_->now_us() + 20'000'000); // ends at the wake, not at this deadline
    t.join();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    // Many wakes while the main thread is busy come as one and leave nothing behind.
    for (int k = 0; k < 1000; ++k)
        host_->wake();
    host_->wait(host_->now_us() + 1000);
    SUCCEED();
}

TEST_F(SdlHostTest, SigintOrSigtermEndsAnyWaitAsTheUserAskingToQuit) {
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        open_window();    // a host not ending yet
        run_for(100'000); // the new window's own events are over
        std::thread t([sig] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ::kill(::getpid(), sig);
        });
        auto before = std::chrono::steady_clock::now();
        bool quit = false;
        for (int k = 0; k < 100 && !quit; ++k) { // a stray window event may end a wait first
            try {
                host_->wait(host_->now_us() + 20'000'000);
            } catch (const ProgramQuit&) {
                quit = true;
            }
        }
        t.join();
        EXPECT_TRUE(quit);
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
        // The exit sequence that follows must not sleep: later waits return at once.
        before = std::chrono::steady_clock::now();
        host_->wait(-1);
        host_->wait(host_->now_us() + 10'000'000);
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    }
}

TEST_F(SdlHostTest, PresentsTheVisiblePageOnlyWhenItChanged) {
    // The new window is painted, again on each expose while it is being mapped.
    // On a busy machine the window manager's exposes come late: wait until
    // two windows of 300 ms in a row bring no present.
    unsigned first = 0;
    for (int k = 0, quiet = 0; k < 30 && quiet < 2; ++k) {
        first = host_->presents();
        run_for(300'000);
        quiet = (first != 0 && host_->presents() == first) ? quiet + 1 : 0;
    }
    EXPECT_GE(first, 1u);
    run_for(50'000);
    EXPECT_EQ(host_->presents(), first) << "nothing changed, nothing presented";

    test::pc().ega.page[1][10][10] = 4; // the page not shown
    ++test::pc().ega.version[1];
    run_for(50'000);
    EXPECT_EQ(host_->presents(), first);

    test::pc().ega.page[0][10][10] = 4; // the page shown
    ++test::pc().ega.version[0];
    run_for(50'000);
    EXPECT_EQ(host_->presents(), first + 1);

    test::pc().ega.visual = 1; // the other page shown
    run_for(50'000);
    EXPECT_EQ(host_->presents(), first + 2);

    // Many changes within a few frames are presented at most once a frame.
    unsigned before = host_->presents();
    auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < 200; ++k) {
        test::pc().ega.page[1][0][k] = 2;
        ++test::pc().ega.version[1];
        host_->wait(host_->now_us() + 1000);
    }
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - t0);
    EXPECT_LE(host_->presents() - before, unsigned(ms.count() / 16 + 2));
}

// The menu's text on every line at rows of both parities, in several colours,
// and some bars: a picture where a dropped or doubled row or column shows.
void draw_menu_page(int page, int shift) {
    setactivepage(page);
    setfillstyle(1, 1 + shift);
    bar(0, 0, 639, 349);
    for (int line = 0; line < 40; ++line) {
        setcolor(15 - (line + shift) % 15);
        outtextxy(line % 3, 3 + line * 9 - line / 7,
                  "F1 QUIT F2 FILES F3 F4 CHANNEL F5 RECEIVE F6 SEND F7 PRINT F8 F9 F10");
    }
    setfillstyle(1, 14);
    bar(600 - shift, 300, 639, 349);
    setactivepage(0);
}

// The window as the X server shows it equals the visible page, every EGA
// pixel a block of the layout's whole factors, black around it. A loaded X
// server may not have drawn the last present yet, and a window it uncovers
// is painted again at the expose that follows: the window is looked at
// again, with the host's wait run between, for up to 3 s before it counts
// as wrong.
void expect_window_shows_page(const std::string& window, const PictureLayout& l, SdlHost& host) {
    ASSERT_EQ(l.w % Ega::width, 0);
    ASSERT_EQ(l.h % Ega::height, 0);
    const int sx = l.w / Ega::width, sy = l.h / Ega::height;
    test::WindowPicture shot;
    int wrong = 0, first_x = -1, first_y = -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (;;) {
        std::string error;
        ASSERT_TRUE(test::capture_window(std::getenv("DISPLAY"), std::stoul(window), shot, error))
            << error;
        ASSERT_EQ(shot.width, l.window_w);
        ASSERT_EQ(shot.height, l.window_h);
        const int page = test::pc().ega.visual;
        wrong = 0;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                int px = x - l.x, py = y - l.y;
                bool inside = px >= 0 && py >= 0 && px < l.w && py < l.h;
                EgaRgb c = ega_palette[inside ? test::pc().ega.page[page][py / sy][px / sx] : 0];
                std::uint32_t want = std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b;
                if (shot.at(x, y) != want && wrong++ == 0) first_x = x, first_y = y;
            }
        if (wrong == 0 || std::chrono::steady_clock::now() > until) break;
        const std::int64_t end = host.now_us() + 100'000;
        while (host.now_us() < end)
            host.wait(end);
    }
    if (wrong > 0) {
        std::string path =
            ::testing::TempDir() + "tw-window-" + std::to_string(::getpid()) + ".png";
        test::write_window_png(shot, path);
        // What else is on the display, top last, for a window in front of this one.
        const std::string windows =
            command_output("xwininfo -root -children 2>/dev/null | grep -E '^ +0x' | head -20");
        ADD_FAILURE() << wrong << " pixels differ, the first at " << first_x << ", " << first_y
                      << "; the window's picture: " << path << "; the display's windows:\n"
                      << windows;
    }
}

TEST_F(SdlHostTest, WindowShowsThePageAtWholeFactorsThroughChangesAndFlips) {
    if (!have_xdotool()) GTEST_SKIP() << "no xdotool";
    open_window(SdlScreenOptions{}); // the default size for this screen
    ASSERT_FALSE(window().empty());
    const PictureLayout l = host_->layout();
    // At the default size the window is the picture.
    EXPECT_EQ(l.x, 0);
    EXPECT_EQ(l.y, 0);
    EXPECT_EQ(l.w, l.window_w);
    EXPECT_EQ(l.h, l.window_h);
    draw_menu_page(0, 0);
    run_for(200'000);
    expect_window_shows_page(window(), l, *host_);

    // Changes of a few cells, at the edges too, reach the window as they are.
    setcolor(12);
    outtextxy(0, 0, "PATCH A88");
    outtextxy(600, 342, "127");
    setfillstyle(1, 0);
    bar(300, 100, 340, 108);
    putpixel(639, 349, 10);
    run_for(100'000);
    expect_window_shows_page(window(), l, *host_);

    // A page flip and back.
    draw_menu_page(1, 3);
    setvisualpage(1);
    run_for(100'000);
    expect_window_shows_page(window(), l, *host_);
    setvisualpage(0);
    run_for(100'000);
    expect_window_shows_page(window(), l, *host_);

    // Frames handed to the server one after another, without waiting for
    // it, each over pixels the one before changed too: the window ends as
    // the last of them.
    for (int k = 0; k < 40; ++k) {
        setfillstyle(1, 1 + k % 15);
        bar(100 + 7 * k, 150 + (k % 5) * 9, 260 + 7 * k, 230 - (k % 3) * 11);
        setcolor(15 - k % 15);
        outtextxy(90 + 5 * k, 190, "VCF 127");
        run_for(17'000); // a frame: one present each
    }
    run_for(100'000);
    expect_window_shows_page(window(), l, *host_);

    // Taken off the screen and shown again: the X server kept none of its
    // pixels, and the expose that follows paints all of them, not only
    // what changed on the page.
    const unsigned shown = host_->presents();
    ASSERT_EQ(run_x_tool("xdotool windowunmap --sync " + window()), 0);
    run_for(100'000);
    ASSERT_EQ(run_x_tool("xdotool windowmap --sync " + window()), 0);
    for (int k = 0; k < 50 && host_->presents() == shown; ++k)
        run_for(20'000);
    EXPECT_GT(host_->presents(), shown);
    run_for(100'000);
    expect_window_shows_page(window(), l, *host_);

    // Made taller (on the screen, where X can read it back): whole factors
    // still, letterboxed in black.
    ASSERT_EQ(run_x_tool("xdotool windowmove " + window() + " 0 0 windowsize " + window() + " " +
                         std::to_string(l.window_w) + " " + std::to_string(l.window_h + 100)),
              0);
    for (int k = 0; k < 50 && host_->layout().window_h != l.window_h + 100; ++k)
        run_for(20'000);
    const PictureLayout big = host_->layout();
    EXPECT_EQ(big.window_h, l.window_h + 100);
    EXPECT_EQ(big.y, 50);
    run_for(100'000);
    expect_window_shows_page(window(), big, *host_);
}

// A slider moved at the wire rate on a raw device that the window's wait
// reads itself: while a present waits for its frame the device is read in one
// go, but every byte is taken, in order, each change is drawn, presents stay
// at one a frame, and the window ends showing the last change.
TEST_F(SdlHostTest, AStreamReadByTheWaitIsTakenWholeAndItsLastChangeShown) {
    if (!have_xdotool()) GTEST_SKIP() << "no xdotool";
    const std::string win = window(); // found by its name before the port renames it
    ASSERT_FALSE(win.empty());
    int master = -1, slave = -1;
    char path[256];
    ASSERT_EQ(::openpty(&master, &slave, path, nullptr, nullptr), 0);
    std::string error, notice;
    auto port = RawTransport::open(host_.get(), path, MidiDirection::In, error, notice);
    ASSERT_TRUE(port) << error;
    host_->set_transport(port.get());
    ASSERT_GE(port->ready_fd(), 0) << "the wait does not read the device";

    constexpr int changes = 400; // 0.9 s at 2.24 ms a change
    std::thread writer([&] {
        auto at = std::chrono::steady_clock::now();
        for (int k = 0; k < changes; ++k) {
            const std::uint8_t msg[7] = {0xF0, 0x41, 0x32, 0x00, 0x05, std::uint8_t(k % 128), 0xF7};
            std::this_thread::sleep_until(at += std::chrono::microseconds(2240));
            ASSERT_EQ(::write(master, msg, sizeof msg), 7);
        }
    });
    const unsigned before = host_->presents();
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<std::uint8_t> got;
    setfillstyle(1, 0);
    while (got.size() < 7u * changes &&
           std::chrono::steady_clock::now() - t0 < std::chrono::seconds(10)) {
        host_->wait(host_->now_us() + 100'000);
        for (std::uint8_t b; port->receive(b);) {
            got.push_back(b);
            if (got.size() % 7 == 6) { // a change's value: a bar as long as it
                bar(0, 200, 639, 207);
                setfillstyle(1, 12);
                bar(0, 200, 5 * b, 207);
                setfillstyle(1, 0);
            }
        }
    }
    writer.join();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - t0);
    ASSERT_EQ(got.size(), 7u * changes);
    for (int k = 0; k < changes; ++k)
        ASSERT_EQ(got[7 * k + 5], k % 128) << "change " << k;
    EXPECT_LE(host_->presents() - before, unsigned(ms.count() / 16 + 2));
    run_for(100'000);
    EXPECT_EQ(test::pc().ega.page[0][203][5 * ((changes - 1) % 128) - 1], 12);
    expect_window_shows_page(win, host_->layout(), *host_);
    host_->set_transport(&naming_);
    port.reset();
    ::close(master);
    ::close(slave);
}

TEST_F(SdlHostTest, AScaleLargerThanTheScreenIsMadeSmallerAndSaid) {
    ::testing::internal::CaptureStderr();
    open_window(SdlScreenOptions{8, false});
    std::string said = ::testing::internal::GetCapturedStderr();
    const PictureLayout l = host_->layout();
    EXPECT_LT(l.window_w, 8 * 640);
    EXPECT_EQ(l.window_w % 640, 0);
    EXPECT_EQ(l.window_w * 3, l.window_h * 4); // still N x 640 x 480
    EXPECT_NE(said.find("--scale 8 is larger than the screen"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

struct FlakyPort : MidiTransport {
    std::atomic<bool> up{true};
    std::string name() const override { return "USB MIDI 1"; }
    bool connected() const override { return up; }
    bool receive(std::uint8_t&) override { return false; }
    void send(const std::uint8_t*, std::size_t) override {}
};

TEST_F(SdlHostTest, TitleNamesThePortAndWhetherItIsConnected) {
    host_->set_transport(nullptr);
    EXPECT_EQ(host_->title(), "TONEWRIGHT");
    FlakyPort port;
    host_->set_transport(&port);
    EXPECT_EQ(host_->title(), "TONEWRIGHT - USB MIDI 1");
    port.up = false; // the interface was unplugged; its transport wakes the host
    host_->wake();
    host_->wait(-1);
    EXPECT_EQ(host_->title(), "TONEWRIGHT - USB MIDI 1 (MIDI disconnected)");
    port.up = true;
    host_->wake();
    host_->wait(-1);
    EXPECT_EQ(host_->title(), "TONEWRIGHT - USB MIDI 1");
    host_->set_transport(nullptr);
}

} // namespace
} // namespace tw
