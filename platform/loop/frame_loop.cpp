/*
 * Each turn either draws one frame or sleeps once. Sleep ends at the deadline, the next frame slot
 * or the earliest timer, or sooner when a descriptor is ready; wakeups and finished transfers are
 * then handled before the next turn decides again.
 */
#include "platform/loop/frame_loop.h"

#include <cmath>

#include "platform/loop/app_context.h"

namespace platform {

using std::chrono::steady_clock;

FrameLoop::FrameLoop(AppContext& app, Hooks hooks, std::chrono::nanoseconds interval)
    : app_(app), hooks_(std::move(hooks)), interval_(interval) {}

void FrameLoop::run(TimePoint deadline) {
    while (turn(deadline)) {
    }
}

bool FrameLoop::turn(TimePoint deadline) {
    if (hooks_.pump && !hooks_.pump()) return false;
    if (app_.quitRequested()) return false;
    auto now = steady_clock::now();
    if (now >= deadline) return false;

    const bool wanted = app_.frameWanted() || (hooks_.wantsFrames && hooks_.wantsFrames());
    if (wanted && now >= nextFrame_) {
        if (hooks_.beforeFrame && !hooks_.beforeFrame()) return false;
        app_.frame();
        ++frames_;
        // Counted from before the frame ran: a 10 ms frame leaves about 6.7 ms. Frames missed in a
        // stall are not made up.
        nextFrame_ = std::max(nextFrame_, now) + interval_;
        if (hooks_.afterFrame && !hooks_.afterFrame()) return false;
        return !app_.quitRequested();
    }

    TimePoint until = deadline;
    if (wanted) {
        until = std::min(until, nextFrame_);
    } else {
        // Repeated idle turns keep the first start time until frame() resets it.
        app_.beginIdle();
        const double due = app_.secondsUntilDue();
        // Infinity means no timer is due and cannot be cast to clock ticks.
        if (std::isfinite(due)) {
            const auto wait = std::chrono::duration_cast<steady_clock::duration>(std::chrono::duration<double>(due));
            until = std::min(until, now + wait);
        }
    }
    fds_.clear();
    // Must stay first: fds_[0] is tested after the wait.
    fds_.push_back({app_.wakeup().fd()});
    if (hooks_.descriptors) hooks_.descriptors(fds_);
    // Round up: waking a little early would only mean a second wait.
    auto left = until == TimePoint::max() ? std::chrono::milliseconds(1 << 30)
                                          : std::chrono::ceil<std::chrono::milliseconds>(until - now);
    if (hooks_.longestWait) left = std::min(left, hooks_.longestWait());
    app_.http().wait(fds_, left);
    if (fds_[0].ready) app_.runWakeHandlers();
    app_.serviceTransfers();
    return true;
}

}  // namespace platform
