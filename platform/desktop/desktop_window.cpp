/*
 * Opens a desktop window, shows frames in it and gathers its input. open() first tries a window
 * with a GLES 3 context and falls back to one drawn by SDL's renderer; whether gl_ or sdl_ is set
 * decides how sizes are read and frames are shown later. pump() drains SDL's queue, keeps the
 * sizes and the window's place current and passes events to the translator, while right-button
 * drags add up until takeWalk() collects them. The last place noted in the window's normal state
 * is written out by the destructor.
 */
#include "platform/desktop/desktop_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <spdlog/spdlog.h>

#include "platform/render/png_picture.h"
#include "platform/render/renderer.h"

namespace platform::desktop {

namespace {
constexpr double kFrameSeconds = 1.0 / 60;

bool envSet(const char* name) {
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as unset.
    return v && *v;
}
}  // namespace

// Reads the environment alone, so SDL can still fail after a true result; open() treats that the
// same way and returns null.
bool displayAvailable() {
    return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY") || envSet("SDL_VIDEODRIVER");
}

namespace {

// The usable area of the display that holds `point`, else of the first display.
WindowPlace usableAround(int x, int y) {
    SDL_Rect r{0, 0, 0, 0};
    int displays = SDL_GetNumVideoDisplays();
    for (int d = 0; d < displays; ++d) {
        SDL_Rect b;
        // The bounds are half-open: with two displays side by side, a point at x = 1920 belongs to
        // the one that starts there.
        if (SDL_GetDisplayBounds(d, &b) == 0 && x >= b.x && y >= b.y && x < b.x + b.w && y < b.y + b.h &&
            SDL_GetDisplayUsableBounds(d, &r) == 0)
            return {r.x, r.y, r.w, r.h};
    }
    // An all-zero place tells the callers that no usable area is known; they test its width.
    if (SDL_GetDisplayUsableBounds(0, &r) != 0 || r.w <= 0 || r.h <= 0) return {0, 0, 0, 0};
    return {r.x, r.y, r.w, r.h};
}

// A size asked for wins and is centred, then comes the kept place, then a fit to the display
// around the origin.
WindowPlace placeFor(const WindowOptions& o) {
    if (o.sizeGiven) {
        WindowPlace usable = usableAround(0, 0);
        // A 540x960 window in a 1920x1040 area at 0,0 lands at 690,40. A window larger than the
        // area starts at its edge instead of at a negative offset.
        return {usable.x + std::max(0, (usable.w - o.width) / 2), usable.y + std::max(0, (usable.h - o.height) / 2),
                o.width, o.height};
    }
    if (!o.placeFile.empty())
        if (auto kept = loadWindowPlace(o.placeFile)) {
            // The window's centre picks the display: x = 1800 with w = 540 has its centre at 2070,
            // beyond a first display 1920 wide.
            WindowPlace usable = usableAround(kept->x + kept->w / 2, kept->y + kept->h / 2);
            // Without a known area there is nothing to fit against, so the kept place is used
            // unchanged.
            return usable.w > 0 ? keepOnScreen(*kept, usable) : *kept;
        }
    WindowPlace usable = usableAround(0, 0);
    if (usable.w <= 0) return {0, 0, o.width, o.height};
    return fitWindow(usable, o.width, o.height);
}

}  // namespace

std::unique_ptr<DesktopWindow> DesktopWindow::open(const WindowOptions& o) {
    const std::string& title = o.title;
    if (!displayAvailable()) {
        spdlog::info("no display, running headless");
        return nullptr;
    }
    // SDL hands the title to X11 through the C library's character set; in the plain "C"
    // locale a Persian title would reach the window manager empty.
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        spdlog::info("no display, running headless ({})", SDL_GetError());
        return nullptr;
    }
    // Created after SDL's video start succeeded, so the destructor's SDL_QuitSubSystem pairs with
    // that start on the failing returns below too.
    std::unique_ptr<DesktopWindow> w(new DesktopWindow());
    const WindowPlace place = placeFor(o);
    // The empty path keeps the destructor from saving, so a size asked for does not overwrite the
    // kept place.
    w->placeFile_ = o.sizeGiven ? std::filesystem::path() : o.placeFile;
    if (w->openGl(place, title)) {
        w->setIcon(o.icon);
        SDL_ShowWindow(w->window_);
        w->notePlace();
        SDL_StartTextInput();
        // refreshSizes() chooses its query by gl_, else it uses sdl_, so one of them must exist
        // before this call.
        w->refreshSizes();
        w->lastFrame_ = SDL_GetPerformanceCounter();
        spdlog::info("window open, {}x{} pixels, drawn with GLES 3", w->outputW_, w->outputH_);
        return w;
    }
    // openGl() has left window_ null, so a fresh window is made without the OpenGL flag for SDL's
    // renderer to draw on.
    w->window_ = SDL_CreateWindow(title.c_str(), place.x, place.y, place.w, place.h,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!w->window_) {
        spdlog::info("no display, running headless ({})", SDL_GetError());
        return nullptr;  // the destructor closes the video subsystem
    }
    w->sdl_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!w->sdl_) w->sdl_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!w->sdl_) {
        spdlog::info("no display, running headless ({})", SDL_GetError());
        // No place was noted yet, so the destructor closes the window without writing the place
        // file.
        return nullptr;
    }
    w->setIcon(o.icon);
    SDL_ShowWindow(w->window_);
    w->notePlace();
    SDL_StartTextInput();
    w->refreshSizes();
    w->lastFrame_ = SDL_GetPerformanceCounter();
    spdlog::info("window open, {}x{} pixels", w->outputW_, w->outputH_);
    return w;
}

// Returns true with window_ and gl_ both set, or false with both null, which lets open() start
// over with a plain window.
bool DesktopWindow::openGl(const WindowPlace& place, const std::string& title) {
    // GLES through EGL, so the engine's GL calls reach this context on any X11 or Wayland.
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
    // SDL uses these attributes when it creates the window and the context, so they have to be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Hidden until its icon is on: the desktop never shows it without one.
    window_ = SDL_CreateWindow(title.c_str(), place.x, place.y, place.w, place.h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_) return false;
    gl_ = SDL_GL_CreateContext(window_);
    if (!gl_) {
        spdlog::info("window: no GLES 3 context ({}), drawing through SDL", SDL_GetError());
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    SDL_GL_SetSwapInterval(1);
    return true;
}

// False without a context as well as on failure; presentGl() then skips the frame and
// needsPresent_ stays as it was.
bool DesktopWindow::makeGlCurrent() { return gl_ && SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(gl_)) == 0; }

void DesktopWindow::swapGl() {
    SDL_GL_SwapWindow(window_);
    needsPresent_ = false;
}

void DesktopWindow::setIcon(const std::filesystem::path& png) {
    if (png.empty()) return;
    auto pic = render::loadPng(png);
    if (!pic) {
        spdlog::warn("window: no icon in {}", png.string());
        return;
    }
    // SDL takes straight alpha; the decoder gives premultiplied pixels.
    std::vector<std::uint32_t> straight(pic->pixels.size());
    for (std::size_t i = 0; i < straight.size(); ++i) {
        std::uint32_t p = pic->pixels[i];
        std::uint32_t a = p >> 24;
        // Opaque pixels are the same in both forms, and fully clear ones must not reach the
        // division by alpha below.
        if (a == 0 || a == 255) {
            straight[i] = a ? p : 0;
            continue;
        }
        // Divides by alpha with rounding: c = 64 at a = 128 gives (16320 + 64) / 128 = 128. The
        // cap keeps a colour greater than its alpha from spilling into the next channel.
        auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
        straight[i] = (a << 24) | (un((p >> 16) & 0xff) << 16) | (un((p >> 8) & 0xff) << 8) | un(p & 0xff);
    }
    // The surface borrows the vector's memory, so `straight` has to outlive it.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(straight.data(), pic->width, pic->height, 32, pic->width * 4,
                                                        SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    SDL_SetWindowIcon(window_, s);
    SDL_FreeSurface(s);
}

// Full screen, minimised and maximised states leave place_ untouched, so it still holds the normal
// place to come back to on the next run.
void DesktopWindow::notePlace() {
    if (!window_ || (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)))
        return;
    WindowPlace p;
    SDL_GetWindowPosition(window_, &p.x, &p.y);
    SDL_GetWindowSize(window_, &p.w, &p.h);
    place_ = p;
}

void DesktopWindow::raise() {
    if (!window_) return;
    SDL_RestoreWindow(window_);
    SDL_RaiseWindow(window_);
}

// The order matters: the texture goes before the renderer that owns it, and the context and
// renderer go before their window. The video subsystem closes last.
DesktopWindow::~DesktopWindow() {
    if (window_ && place_ && !placeFile_.empty()) {
        if (saveWindowPlace(placeFile_, *place_))
            spdlog::info("window: kept its place {}x{} at {},{}", place_->w, place_->h, place_->x, place_->y);
        else
            spdlog::warn("window: could not keep its place in {}", placeFile_.string());
    }
    if (gl_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(gl_));
    if (texture_) SDL_DestroyTexture(texture_);
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (window_) {
        SDL_StopTextInput();
        SDL_DestroyWindow(window_);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Keeps two units apart: the translator gets window units, as mouse events use, while outputW_ and
// outputH_ are pixels. At a scale of 2, a 540x960 window can have 1080x1920 pixels.
void DesktopWindow::refreshSizes() {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    translator_.setWindowSize(ww, wh);
    if (gl_) {
        SDL_GL_GetDrawableSize(window_, &outputW_, &outputH_);
        return;
    }
    if (SDL_GetRendererOutputSize(sdl_, &outputW_, &outputH_) != 0) {
        outputW_ = ww;
        outputH_ = wh;
    }
}

bool DesktopWindow::pump(std::vector<PointerEvent>& pointers, std::vector<KeyEvent>& keys) {
    SDL_Event e;
    bool open = true;
    // The queue is drained even after a request to quit; `open` remembers it until the end.
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) refreshSizes();
        if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
            notePlace();
        if (e.type == SDL_WINDOWEVENT &&
            (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
            needsPresent_ = true;
        // F11: full screen on the window's display, and back.
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && e.key.repeat == 0) {
            // Read from the window rather than from a flag of our own, so the toggle follows the
            // state SDL holds. Key repeats are skipped above, or holding F11 would flip back and
            // forth.
            const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
            if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) == 0)
                spdlog::info("window: {} full screen", full ? "out of" : "into");
        }
        // The right button looks around in AR scenes; it is no finger.
        if ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) && e.button.button == SDL_BUTTON_RIGHT)
            looking_ = e.type == SDL_MOUSEBUTTONDOWN;
        // Relative motion is summed, so several events between two takeWalk() calls lose nothing.
        if (e.type == SDL_MOUSEMOTION && looking_) {
            lookX_ += float(e.motion.xrel);
            lookY_ += float(e.motion.yrel);
        }
        if (!translator_.translate(e, pointers, keys)) open = false;
    }
    return open;
}

void DesktopWindow::present(const render::Renderer& r) { present(r.pixels(), r.stride(), r.width(), r.height()); }

// Needs sdl_, so it serves windows without a GLES context. The pixels are copied into a streaming
// texture, which is kept until the frame size changes.
void DesktopWindow::present(const std::uint8_t* src, int stride, int w, int h) {
    if (!texture_ || textureW_ != w || textureH_ != h) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        // texture_ is null after a failure, so the next call tries again.
        if (!texture_) {
            spdlog::warn("window: no texture: {}", SDL_GetError());
            return;
        }
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
        textureW_ = w;
        textureH_ = h;
    }
    void* dst = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &dst, &pitch) == 0) {
        // Rows are copied one by one because the texture's pitch may differ from the source
        // stride: a 540-pixel row is 2160 bytes, whatever padding follows it on either side.
        std::size_t row = static_cast<std::size_t>(textureW_) * 4;
        for (int y = 0; y < textureH_; ++y)
            std::memcpy(static_cast<std::uint8_t*>(dst) + static_cast<std::ptrdiff_t>(y) * pitch,
                        src + static_cast<std::ptrdiff_t>(y) * stride, row);
        SDL_UnlockTexture(texture_);
    }
    SDL_RenderClear(sdl_);
    SDL_RenderCopy(sdl_, texture_, nullptr, nullptr);
    SDL_RenderPresent(sdl_);
    needsPresent_ = false;
}

// Call after pump(), which lets SDL update the key state. Scancodes name key positions, so walking
// works under any layout, and opposite keys held together cancel to 0. The axes are overwritten,
// but the look is added and then cleared here, so each drag counts once.
void DesktopWindow::takeWalk(ar::WalkInput& walk) {
    const Uint8* k = SDL_GetKeyboardState(nullptr);
    walk.forward = float(k[SDL_SCANCODE_W]) - float(k[SDL_SCANCODE_S]);
    walk.right = float(k[SDL_SCANCODE_D]) - float(k[SDL_SCANCODE_A]);
    walk.up = float(k[SDL_SCANCODE_E]) - float(k[SDL_SCANCODE_Q]);
    walk.lookX += lookX_;
    walk.lookY += lookY_;
    lookX_ = lookY_ = 0;
}

void DesktopWindow::waitForNextFrame() {
    std::uint64_t freq = SDL_GetPerformanceFrequency();
    std::uint64_t now = SDL_GetPerformanceCounter();
    double elapsed = static_cast<double>(now - lastFrame_) / static_cast<double>(freq);
    // With 10 ms gone, 6.67 ms are left and the cast makes it a 6 ms sleep. A late frame does not
    // sleep, and the next one is measured from now, so lost time is not caught up.
    if (elapsed < kFrameSeconds) SDL_Delay(static_cast<std::uint32_t>((kFrameSeconds - elapsed) * 1000));
    lastFrame_ = SDL_GetPerformanceCounter();
}

}  // namespace platform::desktop

namespace platform::desktop {

int DesktopWindow::eventFd() const {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL checks this version to know the layout of `info`, so it must be filled in before the
    // query.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
        return ConnectionNumber(info.info.x11.display);
#endif
    // Other video drivers end here; FrontEnd::descriptors() turns the -1 into false.
    return -1;
}

}  // namespace platform::desktop
