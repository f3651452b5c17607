#pragma once
// The phone stand-in on a desktop: a portrait SDL window that shows the renderer's frames
// and turns mouse, touch and keyboard into the app's input.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ar/tracking/walk_input.h"
#include "platform/desktop/event_translator.h"
#include "platform/desktop/window_place.h"
#include "platform/loop/input.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace platform::render {
class Renderer;
}

namespace platform::desktop {

struct WindowOptions {
    int width = 540, height = 960;
    bool sizeGiven = false;          // asked for by the user: opened so, neither fitted nor remembered
    std::string title = "shop";
    std::filesystem::path icon;      // a PNG for the window manager (_NET_WM_ICON on X11)
    std::filesystem::path placeFile; // the place the user gave the window, kept between runs
};

class DesktopWindow {
public:
    // Null, with the log line "no display, running headless", when no display can be
    // opened; the app then runs without a window.
    static std::unique_ptr<DesktopWindow> open(const WindowOptions& options);
    static std::unique_ptr<DesktopWindow> open(int width = 540, int height = 960, const std::string& title = "shop") {
        return open(WindowOptions{width, height, true, title, {}, {}});
    }
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // Collects input since the last call. False once the window was closed.
    bool pump(std::vector<PointerEvent>& pointers, std::vector<KeyEvent>& keys);

    // The size in pixels the renderer should draw at (the window's drawable area).
    int outputWidth() const { return outputW_; }
    int outputHeight() const { return outputH_; }

    // Shows the renderer's last frame, letterboxed by the renderer itself.
    void present(const render::Renderer& renderer);
    // Shows w x h pixels of ARGB32 rows `stride` bytes apart.
    void present(const std::uint8_t* pixels, int stride, int w, int h);

    // The window draws through its own GLES 3 context (else through SDL's renderer).
    bool hasGl() const { return gl_ != nullptr; }
    bool makeGlCurrent();
    // Runs `draw` with the window's context current, then shows the result.
    template <class Draw>
    void presentGl(Draw&& draw) {
        if (!makeGlCurrent()) return;
        draw(outputW_, outputH_);
        swapGl();
    }
    // Brings the window up from behind others or from the task bar (a later start asked).
    void raise();
    // The window was uncovered or resized and wants the frame shown again.
    bool needsPresent() const { return needsPresent_; }

    // The walk keys held (W/S forward and back, A/D sideways, Q/E down and up) and the
    // right-button drag since the last call, for the simulated phone of AR scenes.
    void takeWalk(ar::WalkInput& walk);

    // Sleeps what is left of a 1/60 s frame since the previous call.
    void waitForNextFrame();
    // The display connection's descriptor (readable when events come), or -1 when the
    // video driver has none the loop can wait on.
    int eventFd() const;

private:
    DesktopWindow() = default;
    void refreshSizes();
    bool openGl(const WindowPlace& place, const std::string& title);
    void setIcon(const std::filesystem::path& png);
    void notePlace();
    void swapGl();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    void* gl_ = nullptr;  // SDL_GLContext
    int textureW_ = 0, textureH_ = 0;
    int outputW_ = 0, outputH_ = 0;
    std::uint64_t lastFrame_ = 0;
    bool needsPresent_ = true;
    bool looking_ = false;
    float lookX_ = 0, lookY_ = 0;
    EventTranslator translator_;
    std::filesystem::path placeFile_;
    std::optional<WindowPlace> place_;  // the last place outside full screen
};

// Whether a display looks reachable before trying SDL (a dummy driver counts).
bool displayAvailable();

}  // namespace platform::desktop
