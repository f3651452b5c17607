#pragma once
// What the app shows its frames on: a window when a display is there, memory otherwise.
// One object owns the renderer, the input router and the window, and plugs them into the
// app's frame loop. The run loop calls pump() each turn, waits on descriptors() and asks
// wantsFrame(); a caller driving frames by hand calls beforeFrame() before each frame.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/desktop_window.h"
#include "platform/net/transport.h"
#include "platform/gfx/scene_frame.h"
#include "platform/render/input_router.h"
#include "platform/render/renderer.h"

namespace platform {
class AppContext;
}

namespace platform::desktop {

// What app-wide code may ask of the window (app().state()); empty when headless.
struct WindowRequests {
    std::function<void()> raise;  // bring the window to the front (a later start asked)
};

class FrontEnd {
public:
    // Opens a window of width x height unless `headless` or no display can be opened; a
    // headless front end renders at that size in memory.
    FrontEnd(AppContext& app, bool headless, int width = 540, int height = 960);
    // The same with the window's title, icon and kept place.
    FrontEnd(AppContext& app, bool headless, const WindowOptions& window);
    ~FrontEnd();
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;

    // Window input into the app, the output size, and pacing to 60 frames a second.
    // False once the window was closed.
    bool beforeFrame();

    // Window input into the app and the output size, without waiting; false once the
    // window was closed.
    bool pump();
    // What the loop waits on for window events. False when the window gives nothing to
    // wait on; the loop then looks for its events every few milliseconds.
    bool descriptors(std::vector<WaitFd>& fds) const;
    // The window was uncovered or resized and wants its frame shown again, a fling moves,
    // or the renderer has something to draw.
    bool wantsFrame() const;

    bool windowed() const { return window_ != nullptr; }
    render::Renderer& renderer() { return renderer_; }
    // The whole frame: the interface, with the scene's 3D view beneath it when it has one.
    gfx::SceneFrame& frame() { return frame_; }
    // Draws the current scene and writes its frame as PNG.
    bool writeScreenshot(const std::string& path);
    render::InputRouter& router() { return router_; }

private:
    AppContext& app_;
    std::unique_ptr<DesktopWindow> window_;
    render::Renderer renderer_;
    gfx::SceneFrame frame_{renderer_};
    render::InputRouter router_;
    std::vector<PointerEvent> pointers_;
    std::vector<KeyEvent> keys_;
    std::chrono::steady_clock::time_point nextFrame_ = std::chrono::steady_clock::now();
};

}  // namespace platform::desktop
