#pragma once
// The phone stand-in on a desktop: a portrait SDL window that shows the renderer's frames
// and turns mouse, touch and keyboard into the app's input.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/event_translator.h"
#include "platform/loop/input.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace platform::render {
class Renderer;
}

namespace platform::desktop {

class DesktopWindow {
public:
    // Null, with the log line "no display, running headless", when no display can be
    // opened; the app then runs without a window.
    static std::unique_ptr<DesktopWindow> open(int width = 540, int height = 960, const std::string& title = "shop");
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
    // The window was uncovered or resized and wants the frame shown again.
    bool needsPresent() const { return needsPresent_; }

    // Sleeps what is left of a 1/60 s frame since the previous call.
    void waitForNextFrame();
    // The display connection's descriptor (readable when events come), or -1 when the
    // video driver has none the loop can wait on.
    int eventFd() const;

private:
    DesktopWindow() = default;
    void refreshSizes();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureW_ = 0, textureH_ = 0;
    int outputW_ = 0, outputH_ = 0;
    std::uint64_t lastFrame_ = 0;
    bool needsPresent_ = true;
    EventTranslator translator_;
};

// Whether a display looks reachable before trying SDL (a dummy driver counts).
bool displayAvailable();

}  // namespace platform::desktop
