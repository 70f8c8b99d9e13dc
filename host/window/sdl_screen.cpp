#include "host/window/sdl_screen.h"

#include "host/window/x11_connection.h"
#include "host/window/x11_frame.h"
#include "pc/ega.h"
#include "pc/ega_palette.h"

#include <SDL.h>

#include <algorithm>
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
constexpr int title_bar = 40; // room guessed for the window's decoration before its frame is known
constexpr int max_scale = 8;

// Taken while the program is loaded, for the time to the first frame.
const auto process_start = std::chrono::steady_clock::now();

bool is_real_display(const char* driver) {
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

std::string display_problem() {
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    if ((!x || !*x) && (!wl || !*wl)) return "no X display was found (DISPLAY is not set)";
    if (x && *x) return std::string("no X display was found at '") + x + "' (cannot connect)";
    return std::string("cannot connect to the Wayland display '") + wl + "'";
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

// Without a graphics card a GPU path is a software rasteriser (Mesa's
// llvmpipe): it costs a thread per core, ~90 MB and a slower start. A card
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

// The window surface: on X the server's own shared-memory image, which sends
// only the rectangles asked for; elsewhere SDL's texture behind the window,
// drawn by the software renderer when there is no graphics card.
void choose_window_surface() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    else if (!has_gpu())
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "software");
}

SDL_Rect usable_bounds() {
    SDL_Rect r{0, 0, 640, 480};
    if (SDL_GetDisplayUsableBounds(0, &r) != 0) r = {0, 0, 640, 480};
    return r;
}

// The largest N whose window of N x 640 x 480 fits a room of w x h.
int fitting_scale(int w, int h) {
    int n = 1;
    while (n < max_scale && shown_width * (n + 1) <= w && shown_height * (n + 1) <= h)
        ++n;
    return n;
}

// The window's size for a room of room_w x room_h (the work area, less the
// frame's title bar and bottom edge in height); `scale_used` is the --scale given, made smaller
// when it does not fit.
SDL_Point window_size(const SdlScreenOptions& o, int room_w, int room_h, int& scale_used) {
    scale_used = 0;
    if (o.scale > 0) {
        scale_used = std::min(o.scale, fitting_scale(room_w, room_h));
        return {shown_width * scale_used, shown_height * scale_used};
    }
    if (o.exact_aspect) {
        int n = fitting_scale(room_w, room_h);
        return {shown_width * n, shown_height * n};
    }
    // The window is the picture at the whole factors that fit.
    WholeFactors f = whole_factors(room_w, room_h);
    return {Ega::width * f.sx, Ega::height * f.sy};
}

// 8 bits a channel in a 32-bit pixel, as the picture draws them.
bool drawable(const SDL_PixelFormat* f) {
    auto byte_mask = [](Uint32 m) {
        return m == 0xFFu || m == 0xFF00u || m == 0xFF0000u || m == 0xFF000000u;
    };
    return f->BytesPerPixel == 4 && byte_mask(f->Rmask) && byte_mask(f->Gmask) &&
           byte_mask(f->Bmask);
}

} // namespace

bool SdlScreen::open(const SdlScreenOptions& o, const std::string& title, std::string& reason) {
    if (window_) {
        if (hidden_) {
            hidden_ = false;
            if (!x11_show_without_waiting(window_, true)) SDL_ShowWindow(window_);
            SDL_StartTextInput();
            set_title(title);
            shown_page_ = -1;
            repaint_ = true;
        }
        return true;
    }
    if (!init_video(reason)) return false;
    video_ = true;
    choose_window_surface();
    exact_aspect_ = o.exact_aspect;
    // The work area: the screen less the desktop's panels (_NET_WORKAREA on X).
    const SDL_Rect screen = usable_bounds();
    // Until the window manager says how large its frame is, room for a title bar is guessed.
    int scale_used = 0;
    SDL_Point size = window_size(o, screen.w, screen.h - title_bar, scale_used);
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               size.x, size.y, flags);
    if (!window_) {
        reason = std::string("cannot open a window: ") + SDL_GetError();
        destroy();
        return false;
    }
    // Then the window and its frame are fitted into the work area, the frame
    // whole on the screen: no row of the picture below the screen's edge.
    // Without a window manager (or one that does not say) there is no frame.
    // The frame's sides aside: a picture as wide as the work area is taken,
    // its frame's borders then just beyond the screen's edges (1280 at 2 x
    // on a screen 1280 wide, whose frame would make it 1282).
    FrameExtents frame;
    const bool framed = !o.fullscreen && x11_frame_extents(window_, frame);
    const int room_h = screen.h - frame.top - frame.bottom;
    const SDL_Point fitted = window_size(o, screen.w, room_h, scale_used);
    const bool resized = !o.fullscreen && (fitted.x != size.x || fitted.y != size.y);
    if (resized) SDL_SetWindowSize(window_, fitted.x, fitted.y);
    if (!o.fullscreen) size = fitted;
    if (framed || resized) {
        // The frame's outer corner: SDL moves the window there as the window
        // manager takes a client's move (north-west gravity places the
        // frame), unless SDL knows the frame itself and places the inside.
        // Centred with its frame when that fits; else the picture centred and
        // the frame's sides beyond the edges.
        const int framed_w = size.x + frame.left + frame.right;
        int x = framed_w <= screen.w ? screen.x + (screen.w - framed_w) / 2
                                     : screen.x + (screen.w - size.x) / 2 - frame.left;
        int y = screen.y + std::max(0, (room_h - size.y) / 2);
        int top = 0, left = 0;
        if (SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr) == 0 &&
            (top > 0 || left > 0))
            x += left, y += top;
        SDL_SetWindowPosition(window_, x, y);
    }
    if (o.scale > 0 && scale_used < o.scale)
        std::fprintf(stderr,
                     "tonewright: --scale %d is larger than the screen (%d x %d): using "
                     "--scale %d\n",
                     o.scale, screen.w, screen.h, scale_used);
    image_.open(window_);
    if (!surface_ready()) {
        reason = std::string("cannot open a window: ") + SDL_GetError();
        destroy();
        return false;
    }
    // Smaller, the picture would lose whole columns or rows of the font.
    if (o.exact_aspect)
        SDL_SetWindowMinimumSize(window_, shown_width, shown_height);
    else
        SDL_SetWindowMinimumSize(window_, Ega::width, Ega::height);
    x11_fd_ = x11_connection_fd(window_);
    SDL_StartTextInput();
    shown_page_ = -1;
    repaint_ = true;
    presents_ = 0;
    return true;
}

bool SdlScreen::image_ready() {
    if (!image_.is_open()) return false;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (image_laid_out_ && image_.pixels() && image_.width() == w && image_.height() == h)
        return true;
    if (w <= 0 || h <= 0) return image_laid_out_; // no size to show yet: the image as it is
    if (!image_.fit(w, h)) {
        image_.close(); // SDL's surface from now on
        image_laid_out_ = false;
        return false;
    }
    // A new image (the window was resized): laid out again and drawn in full.
    repaint_ = true;
    std::uint32_t colours[16];
    for (int i = 0; i < 16; ++i)
        colours[i] = image_.map(ega_palette[i].r, ega_palette[i].g, ega_palette[i].b);
    picture_.set_palette(colours);
    picture_.set_layout(exact_aspect_ ? exact_layout(w, h) : whole_layout(w, h));
    image_laid_out_ = true;
    return true;
}

bool SdlScreen::surface_ready() {
    if (image_ready()) return true;
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (!s) return false;
    const PictureLayout& l = picture_.layout();
    if (s == surface_ && s->w == l.window_w && s->h == l.window_h) return true;
    // A new surface (the window was resized): laid out again and drawn in full.
    surface_ = s;
    repaint_ = true;
    if (shadow_) SDL_FreeSurface(shadow_);
    shadow_ = nullptr;
    if (!drawable(s->format)) {
        shadow_ = SDL_CreateRGBSurfaceWithFormat(0, s->w, s->h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!shadow_) return false;
    }
    const SDL_PixelFormat* f = shadow_ ? shadow_->format : s->format;
    std::uint32_t colours[16];
    for (int i = 0; i < 16; ++i)
        colours[i] = SDL_MapRGB(f, ega_palette[i].r, ega_palette[i].g, ega_palette[i].b);
    picture_.set_palette(colours);
    picture_.set_layout(exact_aspect_ ? exact_layout(s->w, s->h) : whole_layout(s->w, s->h));
    return true;
}

void SdlScreen::close() {
    if (!window_ || hidden_) return;
    SDL_StopTextInput();
    // SDL's own hide waits on X for the server to confirm; if the server
    // goes away meanwhile (the session ending just after a SIGTERM) that
    // wait spins for ever.
    if (!x11_show_without_waiting(window_, false)) SDL_HideWindow(window_);
    hidden_ = true;
}

void SdlScreen::destroy() {
    image_.close();
    image_laid_out_ = false;
    if (shadow_) SDL_FreeSurface(shadow_);
    if (window_) SDL_DestroyWindow(window_);
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_ = false;
    shadow_ = nullptr;
    surface_ = nullptr;
    window_ = nullptr;
    x11_fd_ = -1;
}

int SdlScreen::x11_events_held() const {
    return x11_fd_ >= 0 ? tw::x11_events_held(window_) : 0;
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

bool SdlScreen::stale(const Ega& ega) const {
    if (!window_ || hidden_) return false;
    int page = ega.visual == 1 ? 1 : 0;
    return repaint_ || page != shown_page_ || ega.version[page] != shown_version_;
}

int SdlScreen::present(Ega& ega) {
    if (!window_ || hidden_ || !surface_ready()) return 0;
    const int page = ega.visual == 1 ? 1 : 0;
    bool whole = false;
    const EgaDamage damage = ega.take_damage(page, whole);
    // A page flip, an expose or a new size shows all of the picture again.
    whole = whole || repaint_ || page != shown_page_;
    const bool image = image_laid_out_;
    SDL_Surface* target = image ? nullptr : shadow_ ? shadow_ : surface_;
    if (target && SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return 0;
    auto* pixels = image ? image_.pixels() : static_cast<std::uint32_t*>(target->pixels);
    const int pitch = image ? image_.pitch() : target->pitch;
    ImageRect rects[EgaDamage::max_rects * (ShownPage::max_rects + 1)];
    int n = 0;
    if (whole) {
        picture_.draw_all(ega, page, pixels, pitch);
        shown_.take_all(ega, page);
        rects[n++] = image ? ImageRect{0, 0, image_.width(), image_.height()}
                           : ImageRect{0, 0, target->w, target->h};
    } else {
        changed_.clear();
        for (int i = 0; i < damage.count; ++i)
            shown_.take_changes(ega, page, damage.rect[i], changed_);
        for (const EgaRect& c : changed_) {
            WindowRect r = picture_.draw(ega, page, c, pixels, pitch);
            if (r.w > 0) rects[n++] = {r.x, r.y, r.w, r.h};
        }
    }
    if (image) {
        if (n > 0) image_.put(rects, n);
        finish_present(ega, page);
        return n;
    }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    SDL_Rect sdl_rects[EgaDamage::max_rects * (ShownPage::max_rects + 1)];
    for (int i = 0; i < n; ++i)
        sdl_rects[i] = {rects[i].x, rects[i].y, rects[i].w, rects[i].h};
    if (shadow_)
        for (int i = 0; i < n; ++i) {
            SDL_Rect r = sdl_rects[i];
            SDL_BlitSurface(shadow_, &sdl_rects[i], surface_, &r);
        }
    if (n > 0) {
        if (whole)
            SDL_UpdateWindowSurface(window_);
        else
            SDL_UpdateWindowSurfaceRects(window_, sdl_rects, n);
    }
    finish_present(ega, page);
    return n;
}

void SdlScreen::finish_present(const Ega& ega, int page) {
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
