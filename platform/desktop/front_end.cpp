/*
 * Joins the app's scene, the renderer and an optional window into one frame path. The constructor
 * registers a callback that composes the scene's 3D view when needed and shows the result, by GLES
 * or by pixel copy. Input runs the other way: pump() moves window events into the app and
 * refreshes the sizes used for drawing and screen rays. The callbacks left in the app's state
 * point back into this object, so the destructor clears them.
 */
#include "platform/desktop/front_end.h"

#include <thread>

#include <spdlog/spdlog.h>

#include "platform/gfx/frame_composer.h"
#include "platform/gfx/frame_grab.h"
#include "platform/loop/app_context.h"
#include "platform/render/app_binding.h"
#include "platform/scene/scene.h"

namespace platform::desktop {

// Passes the size on as one asked for, so it is neither fitted to the display nor remembered.
FrontEnd::FrontEnd(AppContext& app, bool headless, int width, int height)
    : FrontEnd(app, headless, WindowOptions{width, height, true, "shop", {}, {}}) {}

// A window that cannot be opened leaves window_ null, and the rest then behaves as if headless.
FrontEnd::FrontEnd(AppContext& app, bool headless, const WindowOptions& window)
    : app_(app), window_(headless ? nullptr : DesktopWindow::open(window)), renderer_(window.width, window.height) {
    if (window_) app_.state().get<WindowRequests>().raise = [w = window_.get()] { w->raise(); };
    if (window_) renderer_.setOutputSize(window_->outputWidth(), window_->outputHeight());
    if (window_ && window_->hasGl()) {
        // The window's own context composes every frame, a 3D view or not.
        std::string error;
        auto composer = gfx::FrameComposer::inContext(
            gfx::GlContext::borrowed([w = window_.get()] { return w->makeGlCurrent(); }), error);
        if (composer) frame_.composeAlways(std::move(composer));
        else spdlog::error("window: {}", error);
    }
    render::attachToApp(app_, router_, renderer_, [this](bool redrawn) {
        // A 3D view in the scene is composed beneath the interface the renderer just drew.
        Scene* scene = app_.scene();
        // Needs both a composer and the window's own context, since the composer draws straight
        // into that window.
        bool gl = frame_.composer() && window_ && window_->hasGl();
        // render() stands before the `||`, so it also runs when the interface was already redrawn;
        // the result is true if either part changed.
        if (scene && (gl || gfx::mainView(*scene) || frame_.composed())) redrawn = frame_.render(*scene, redrawn) || redrawn;
        if (!window_ || !(redrawn || window_->needsPresent())) return;
        if (gl) window_->presentGl([this](int w, int h) { frame_.composer()->presentToWindow(w, h); });
        else window_->present(frame_.pixels(), frame_.stride(), frame_.width(), frame_.height());
    });
    app_.state().get<gfx::FrameGrab>().read = [this](gfx::RgbImage& out) {
        Scene* scene = app_.scene();
        if (!scene) return false;
        // Renders afresh, so the grab does not depend on a frame having been shown before.
        frame_.render(*scene);
        return frame_.readRgb(out);
    };
}

// Both callbacks capture raw pointers; clearing them here, before the members go, keeps the app
// from calling into a destroyed window or frame.
FrontEnd::~FrontEnd() {
    app_.state().get<gfx::FrameGrab>().read = nullptr;
    app_.state().get<WindowRequests>().raise = nullptr;
}

bool FrontEnd::writeScreenshot(const std::string& path) {
    Scene* scene = app_.scene();
    if (!scene) return false;
    frame_.render(*scene);
    return frame_.writePng(path);
}

bool FrontEnd::pump() {
    if (window_) {
        pointers_.clear();
        keys_.clear();
        // On closing, the input gathered in this call is dropped and the app gets none of it.
        if (!window_->pump(pointers_, keys_)) return false;
        for (auto& p : pointers_) app_.pushPointer(p);
        for (auto& k : keys_) app_.pushKey(std::move(k));
        window_->takeWalk(app_.state().get<ar::WalkInput>());
        // Repeated each turn, so a resize handled in the pump above reaches the renderer before
        // the next frame.
        renderer_.setOutputSize(window_->outputWidth(), window_->outputHeight());
    }
    // Screen rays of the 3D view (taps on the floor, colliders) need the frame's size.
    app_.state().get<gfx::ScreenInfo>() = frame_.screen();
    return true;
}

bool FrontEnd::wantsFrame() const {
    if (window_ && window_->needsPresent()) return true;
    const Scene* scene = app_.scene();
    // A live AR camera moves every frame, whether or not the interface changed.
    return scene && (render::wantsFrame(*scene, router_, renderer_) || gfx::wantsEveryFrame(*scene));
}

// Headless there is nothing to watch, which counts as success with no descriptor added.
bool FrontEnd::descriptors(std::vector<WaitFd>& fds) const {
    if (!window_) return true;
    const int fd = window_->eventFd();
    if (fd < 0) return false;
    fds.push_back({fd});
    return true;
}

bool FrontEnd::beforeFrame() {
    if (window_) {
        if (!pump()) return false;
        window_->waitForNextFrame();
        return true;
    }
    // Without a window pump() is not called here, so the screen size is published separately.
    app_.state().get<gfx::ScreenInfo>() = frame_.screen();
    // Headless: the same pace, so timers and animations look as they would on screen.
    auto now = std::chrono::steady_clock::now();
    if (nextFrame_ > now) std::this_thread::sleep_until(nextFrame_);
    // Starting from the later of the two times avoids a burst after a delay: due at 100 ms but
    // reached at 150 ms, the next frame is due at about 166.7 ms, not 116.7 ms.
    nextFrame_ = std::max(nextFrame_, now) + std::chrono::microseconds(16667);
    return true;
}

}  // namespace platform::desktop
