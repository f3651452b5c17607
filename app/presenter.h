#pragma once
// What shows the frames: a window, or memory when headless, plus the automation channel.
#include <memory>

#include "app/options.h"
#include "platform/loop/frame_loop.h"

namespace platform {
class AppContext;
}

namespace shop {

class Presenter {
public:
    virtual ~Presenter() = default;
    // Runs the app's frames until it quits, the window closes, the automation input
    // ends or `seconds` (when above 0) of real time have passed. `more` adds the app's
    // own sources: its pump runs on every turn of the loop, between frames, and its
    // descriptors join the loop's wait (only those two hooks are used).
    virtual void run(double seconds, platform::FrameLoop::Hooks more = {}) = 0;
    // The run is over: final screenshot and the like.
    virtual void finish() = 0;
    virtual int exitCode() const { return 0; }
};

std::unique_ptr<Presenter> makePresenter(const AppOptions& options, platform::AppContext& app);

}  // namespace shop
