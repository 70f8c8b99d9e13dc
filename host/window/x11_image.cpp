#include "host/window/x11_image.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>
#endif

namespace tw {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

Display* dpy(void* d) {
    return static_cast<Display*>(d);
}

// Shared memory works only with a server on this machine: a display named
// ":N" or "unix:N" (a remote one, or one reached over TCP, cannot map it).
bool local_display(Display* d) {
    const char* name = DisplayString(d);
    return name && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
}

bool byte_mask(unsigned long m) {
    return m == 0xFFul || m == 0xFF00ul || m == 0xFF0000ul || m == 0xFF000000ul;
}

int shift_of(std::uint32_t mask) {
    int s = 0;
    while (s < 32 && !(mask & (1u << s)))
        ++s;
    return s;
}

// The attach is refused asynchronously, as an X error; it is caught here
// instead of Xlib's default handler, which ends the program.
bool attach_failed = false;
int note_attach_error(Display*, XErrorEvent*) {
    attach_failed = true;
    return 0;
}

} // namespace

X11Image::~X11Image() {
    if (!image_) return;
    auto* img = static_cast<XImage*>(image_);
    auto* shm = static_cast<XShmSegmentInfo*>(shm_info_);
    ::shmdt(shm->shmaddr);
    img->data = nullptr;
    XDestroyImage(img); // Xlib's memory alone, no request
    delete shm;
}

bool X11Image::open(SDL_Window* window) {
    close();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* d = info.info.x11.display;
    if (!local_display(d) || !XShmQueryExtension(d)) return false;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, info.info.x11.window, &a) || !a.visual) return false;
    Visual* v = a.visual;
    if (!byte_mask(v->red_mask) || !byte_mask(v->green_mask) || !byte_mask(v->blue_mask))
        return false;
    // The screen's own GC serves (copy, all planes, no clip) and is never
    // freed: one of the program's own would be, with a request, at an end
    // when the display may be gone already.
    const int screen = XScreenNumberOfScreen(a.screen);
    if (a.depth != DefaultDepth(d, screen)) return false;
    GC gc = DefaultGC(d, screen);
    display_ = d;
    window_ = info.info.x11.window;
    gc_ = gc;
    visual_ = v;
    depth_ = a.depth;
    masks_[0] = std::uint32_t(v->red_mask);
    masks_[1] = std::uint32_t(v->green_mask);
    masks_[2] = std::uint32_t(v->blue_mask);
    return true;
}

void X11Image::close() {
    if (!display_) return;
    drop();
    display_ = nullptr;
    gc_ = nullptr;
    visual_ = nullptr;
}

std::uint32_t X11Image::map(std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
    return (std::uint32_t(r) << shift_of(masks_[0])) | (std::uint32_t(g) << shift_of(masks_[1])) |
           (std::uint32_t(b) << shift_of(masks_[2]));
}

bool X11Image::fit(int w, int h) {
    if (!display_ || w <= 0 || h <= 0) return false;
    if (image_ && w == w_ && h == h_) return true;
    drop();
    return make(w, h);
}

bool X11Image::make(int w, int h) {
    Display* d = dpy(display_);
    auto* shm = new XShmSegmentInfo{};
    XImage* img = XShmCreateImage(d, static_cast<Visual*>(visual_), unsigned(depth_), ZPixmap,
                                  nullptr, shm, unsigned(w), unsigned(h));
    if (!img || img->bits_per_pixel != 32) {
        if (img) XDestroyImage(img);
        delete shm;
        return false;
    }
    const std::size_t bytes = std::size_t(img->bytes_per_line) * std::size_t(h);
    shm->shmid = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    void* addr = shm->shmid >= 0 ? ::shmat(shm->shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
    if (addr == reinterpret_cast<void*>(-1)) {
        if (shm->shmid >= 0) ::shmctl(shm->shmid, IPC_RMID, nullptr);
        XDestroyImage(img);
        delete shm;
        return false;
    }
    shm->shmaddr = img->data = static_cast<char*>(addr);
    shm->readOnly = True;
    // Once: whether the server can map the segment at all.
    XSync(d, False);
    attach_failed = false;
    auto* previous = XSetErrorHandler(note_attach_error);
    const bool attached = XShmAttach(d, shm);
    XSync(d, False);
    XSetErrorHandler(previous);
    // Marked for removal now: it goes when both sides have let go, also
    // when the program ends without a word.
    ::shmctl(shm->shmid, IPC_RMID, nullptr);
    if (!attached || attach_failed) {
        img->data = nullptr;
        XDestroyImage(img);
        ::shmdt(addr);
        delete shm;
        return false;
    }
    image_ = img;
    shm_info_ = shm;
    pixels_ = static_cast<std::uint32_t*>(addr);
    pitch_ = img->bytes_per_line;
    w_ = w;
    h_ = h;
    return true;
}

void X11Image::drop() {
    if (!image_) return;
    Display* d = dpy(display_);
    auto* img = static_cast<XImage*>(image_);
    auto* shm = static_cast<XShmSegmentInfo*>(shm_info_);
    // The server may still be copying from the image: done after this.
    XSync(d, False);
    XShmDetach(d, shm);
    XFlush(d);
    img->data = nullptr;
    XDestroyImage(img);
    ::shmdt(shm->shmaddr);
    delete shm;
    image_ = nullptr;
    shm_info_ = nullptr;
    pixels_ = nullptr;
    w_ = h_ = pitch_ = 0;
}

void X11Image::put(const ImageRect* rects, int n) {
    if (!image_) return;
    Display* d = dpy(display_);
    auto* img = static_cast<XImage*>(image_);
    for (int i = 0; i < n; ++i) {
        const int x0 = std::max(rects[i].x, 0), y0 = std::max(rects[i].y, 0);
        const int x1 = std::min(rects[i].x + rects[i].w, w_);
        const int y1 = std::min(rects[i].y + rects[i].h, h_);
        if (x1 <= x0 || y1 <= y0) continue;
        XShmPutImage(d, window_, static_cast<GC>(gc_), img, x0, y0, x0, y0, unsigned(x1 - x0),
                     unsigned(y1 - y0), False);
    }
    XFlush(d);
}

#else
X11Image::~X11Image() = default;
bool X11Image::open(SDL_Window*) {
    return false;
}
void X11Image::close() {}
std::uint32_t X11Image::map(std::uint8_t, std::uint8_t, std::uint8_t) const {
    return 0;
}
bool X11Image::fit(int, int) {
    return false;
}
bool X11Image::make(int, int) {
    return false;
}
void X11Image::drop() {}
void X11Image::put(const ImageRect*, int) {}
#endif

} // namespace tw
