/*
 * Joins a renderer and, if one can be opened, a window to the app's frame loop. Window input flows
 * into the app on each pump, and finished frames come back through the callback registered at
 * construction. Without a window pumping simply succeeds, and the clock alone sets the pace.
 */
#include "platform/desktop/front_end.h"

#include <thread>

#include "platform/loop/app_context.h"
#include "platform/render/app_binding.h"

namespace platform::desktop {

FrontEnd::FrontEnd(AppContext& app, bool headless, int width, int height)
    : app_(app), window_(headless ? nullptr : DesktopWindow::open(width, height)), renderer_(width, height) {
    if (window_) renderer_.setOutputSize(window_->outputWidth(), window_->outputHeight());
    // The callback holds this, so the object must stay at its address for as long as the app may
    // call it.
    render::attachToApp(app_, router_, renderer_, [this](bool redrawn) {
        if (window_ && (redrawn || window_->needsPresent())) window_->present(renderer_);
    });
}

bool FrontEnd::pump() {
    if (!window_) return true;
    pointers_.clear();
    keys_.clear();
    if (!window_->pump(pointers_, keys_)) return false;
    for (auto& p : pointers_) app_.pushPointer(p);
    for (auto& k : keys_) app_.pushKey(std::move(k));
    // Read after the events, so a resize handled in this pump already applies to the next frame.
    renderer_.setOutputSize(window_->outputWidth(), window_->outputHeight());
    return true;
}

bool FrontEnd::wantsFrame() const {
    if (window_ && window_->needsPresent()) return true;
    const Scene* scene = app_.scene();
    return scene && render::wantsFrame(*scene, router_, renderer_);
}

bool FrontEnd::descriptors(std::vector<WaitFd>& fds) const {
    // Having no window counts as success, since there are no window events to look for.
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
    // Headless: the same pace, so timers and animations look as they would on screen.
    auto now = std::chrono::steady_clock::now();
    if (nextFrame_ > now) std::this_thread::sleep_until(nextFrame_);
    // An early caller's next deadline follows from the planned one, so oversleeping does not add
    // up; a late caller's follows from now, so missed frames are not made up in a burst.
    nextFrame_ = std::max(nextFrame_, now) + std::chrono::microseconds(16667);
    return true;
}

}  // namespace platform::desktop
