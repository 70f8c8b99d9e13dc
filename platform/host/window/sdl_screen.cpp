#include "platform/host/window/sdl_screen.h"

#include "platform/ega.h"
#include "platform/ega_palette.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifdef __linux__
#include <glob.h>
#include <unistd.h>
#endif

namespace tw {

namespace {

// The shape an EGA monitor gives the 640 x 350 picture: a 4:3 screen.
constexpr int shown_width = 640, shown_height = 480;
constexpr int title_bar = 40; // room left for the window's decoration when fitting the display
constexpr int max_scale = 8;

// Taken while the program is loaded, for the time to the first frame.
const auto process_start = std::chrono::steady_clock::now();

bool is_real_display(const char* driver) {
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

std::string display_problem() {
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    if ((!x || !*x) && (!wl || !*wl)) return "no display (DISPLAY is not set)";
    if (x && *x) return std::string("cannot connect to display '") + x + "'";
    return std::string("cannot connect to Wayland display '") + wl + "'";
}

// SDL falls back to its invisible offscreen driver when the display refuses a
// connection; a window nobody sees is no window. A connection refused now and
// then (a busy X server) is tried again a few times.
bool init_video(std::string& reason) {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    bool display_named = (x && *x) || (wl && *wl);
    // An X session without Wayland: no Wayland connection is tried (and complained about).
    if (!(asked && *asked) && x && *x && !(wl && *wl)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt > 0) SDL_Delay(50);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            if ((asked && *asked) || is_real_display(SDL_GetCurrentVideoDriver())) return true;
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        if (!display_named) break;
    }
    reason = display_problem();
    return false;
}

// Without a graphics card the GPU renderer is a software rasteriser (Mesa's
// llvmpipe): it costs a thread per core, ~90 MB and a slower start, and draws
// no faster than SDL's own software renderer, which is used instead. A card
// shows up as a DRM device (or NVIDIA's own control device).
bool has_gpu() {
#ifdef __linux__
    glob_t g{};
    bool found = ::glob("/dev/dri/card*", 0, nullptr, &g) == 0 && g.gl_pathc > 0;
    globfree(&g);
    return found || ::access("/dev/nvidiactl", F_OK) == 0;
#else
    return true;
#endif
}

SDL_Renderer* make_renderer(SDL_Window* w) {
    const char* asked = std::getenv("SDL_RENDER_DRIVER");
    SDL_Renderer* r = nullptr;
    if ((asked && *asked) || has_gpu()) r = SDL_CreateRenderer(w, -1, 0);
    if (!r) {
        // The window surface itself must not be put on a GPU renderer either.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    }
    return r;
}

int fitting_scale() {
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(0, &r) != 0) return 1;
    int n = 1;
    while (n < max_scale && shown_width * (n + 1) <= r.w &&
           shown_height * (n + 1) + title_bar <= r.h)
        ++n;
    return n;
}

constexpr std::uint32_t argb(EgaRgb c) {
    return 0xFF000000u | std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b;
}

} // namespace

void page_to_argb(int page, std::uint32_t* out, int pitch) {
    static constexpr std::uint32_t lut[16] = {
        argb(ega_palette[0]),  argb(ega_palette[1]),  argb(ega_palette[2]),  argb(ega_palette[3]),
        argb(ega_palette[4]),  argb(ega_palette[5]),  argb(ega_palette[6]),  argb(ega_palette[7]),
        argb(ega_palette[8]),  argb(ega_palette[9]),  argb(ega_palette[10]), argb(ega_palette[11]),
        argb(ega_palette[12]), argb(ega_palette[13]), argb(ega_palette[14]), argb(ega_palette[15])};
    for (int y = 0; y < Ega::height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(out) + y * pitch);
        const std::uint8_t* src = ega.page[page][y];
        for (int x = 0; x < Ega::width; ++x)
            row[x] = lut[src[x] & 15];
    }
}

bool SdlScreen::open(const SdlScreenOptions& o, const std::string& title, std::string& reason) {
    if (window_) {
        if (hidden_) {
            hidden_ = false;
            SDL_ShowWindow(window_);
            SDL_StartTextInput();
            set_title(title);
            shown_page_ = -1;
            repaint_ = true;
        }
        return true;
    }
    if (!init_video(reason)) return false;
    video_ = true;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    int n = o.scale > 0 ? o.scale : fitting_scale();
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               shown_width * n, shown_height * n, flags);
    if (window_) renderer_ = make_renderer(window_);
    if (!renderer_ || SDL_RenderSetLogicalSize(renderer_, shown_width, shown_height) != 0 ||
        !make_texture()) {
        reason = SDL_GetError();
        destroy();
        return false;
    }
    // Smaller, the nearest-pixel scaling would drop whole columns of the font.
    SDL_SetWindowMinimumSize(window_, shown_width, shown_height);
    SDL_StartTextInput();
    shown_page_ = -1;
    repaint_ = true;
    presents_ = 0;
    return true;
}

bool SdlScreen::make_texture() {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 Ega::width, Ega::height);
    return texture_ != nullptr;
}

void SdlScreen::close() {
    if (!window_ || hidden_) return;
    SDL_StopTextInput();
    SDL_HideWindow(window_);
    hidden_ = true;
}

void SdlScreen::destroy() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_ = false;
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
}

std::uint32_t SdlScreen::window_id() const {
    return window_ ? SDL_GetWindowID(window_) : 0;
}

void SdlScreen::set_title(const std::string& title) {
    if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

std::string SdlScreen::title() const {
    return window_ ? SDL_GetWindowTitle(window_) : "";
}

bool SdlScreen::stale() const {
    if (!window_ || hidden_) return false;
    int page = ega.visual == 1 ? 1 : 0;
    return repaint_ || page != shown_page_ || ega.version[page] != shown_version_;
}

void SdlScreen::device_lost() {
    if (renderer_ && make_texture()) {
        shown_page_ = -1;
        repaint_ = true;
    }
}

void SdlScreen::present() {
    if (!window_ || !texture_) return;
    int page = ega.visual == 1 ? 1 : 0;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    page_to_argb(page, static_cast<std::uint32_t*>(pixels), pitch);
    SDL_UnlockTexture(texture_);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    shown_page_ = page;
    shown_version_ = ega.version[page];
    repaint_ = false;
    ++presents_;
    if (!traced_) {
        traced_ = true;
        const char* trace = std::getenv("TW_TRACE_FIRST_FRAME");
        if (trace && *trace && *trace != '0') {
            auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                process_start);
            std::fprintf(stderr, "tonewright: first frame presented %.1f ms after start\n",
                         ms.count());
        }
    }
}

} // namespace tw
