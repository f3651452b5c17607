#include "platform/desktop/desktop_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>
#include <cstring>

#include <spdlog/spdlog.h>

#include "platform/render/renderer.h"

namespace platform::desktop {

namespace {
constexpr double kFrameSeconds = 1.0 / 60;

bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}
}  // namespace

bool displayAvailable() {
    return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY") || envSet("SDL_VIDEODRIVER");
}

std::unique_ptr<DesktopWindow> DesktopWindow::open(int width, int height, const std::string& title) {
    if (!displayAvailable()) {
        spdlog::info("no display, running headless");
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        spdlog::info("no display, running headless ({})", SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<DesktopWindow> w(new DesktopWindow());
    if (w->openGl(width, height, title)) {
        SDL_StartTextInput();
        w->refreshSizes();
        w->lastFrame_ = SDL_GetPerformanceCounter();
        spdlog::info("window open, {}x{} pixels, drawn with GLES 3", w->outputW_, w->outputH_);
        return w;
    }
    w->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w->window_) {
        spdlog::info("no display, running headless ({})", SDL_GetError());
        return nullptr;  // the destructor closes the video subsystem
    }
    w->sdl_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!w->sdl_) w->sdl_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!w->sdl_) {
        spdlog::info("no display, running headless ({})", SDL_GetError());
        return nullptr;
    }
    SDL_StartTextInput();
    w->refreshSizes();
    w->lastFrame_ = SDL_GetPerformanceCounter();
    spdlog::info("window open, {}x{} pixels", w->outputW_, w->outputH_);
    return w;
}

bool DesktopWindow::openGl(int width, int height, const std::string& title) {
    // GLES through EGL, so the engine's GL calls reach this context on any X11 or Wayland.
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_OPENGL);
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

bool DesktopWindow::makeGlCurrent() { return gl_ && SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(gl_)) == 0; }

void DesktopWindow::swapGl() {
    SDL_GL_SwapWindow(window_);
    needsPresent_ = false;
}

DesktopWindow::~DesktopWindow() {
    if (gl_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(gl_));
    if (texture_) SDL_DestroyTexture(texture_);
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (window_) {
        SDL_StopTextInput();
        SDL_DestroyWindow(window_);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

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
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) refreshSizes();
        if (e.type == SDL_WINDOWEVENT &&
            (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
            needsPresent_ = true;
        // F11: full screen on the window's display, and back.
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && e.key.repeat == 0) {
            const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
            SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        // The right button looks around in AR scenes; it is no finger.
        if ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) && e.button.button == SDL_BUTTON_RIGHT)
            looking_ = e.type == SDL_MOUSEBUTTONDOWN;
        if (e.type == SDL_MOUSEMOTION && looking_) {
            lookX_ += float(e.motion.xrel);
            lookY_ += float(e.motion.yrel);
        }
        if (!translator_.translate(e, pointers, keys)) open = false;
    }
    return open;
}

void DesktopWindow::present(const render::Renderer& r) { present(r.pixels(), r.stride(), r.width(), r.height()); }

void DesktopWindow::present(const std::uint8_t* src, int stride, int w, int h) {
    if (!texture_ || textureW_ != w || textureH_ != h) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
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
    if (elapsed < kFrameSeconds) SDL_Delay(static_cast<std::uint32_t>((kFrameSeconds - elapsed) * 1000));
    lastFrame_ = SDL_GetPerformanceCounter();
}

}  // namespace platform::desktop

namespace platform::desktop {

int DesktopWindow::eventFd() const {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
        return ConnectionNumber(info.info.x11.display);
#endif
    return -1;
}

}  // namespace platform::desktop
