#include "platform/loop/frame_loop.h"

#include <cmath>
#include <thread>

#include "platform/loop/app_context.h"

namespace platform {

using std::chrono::steady_clock;

FrameLoop::FrameLoop(AppContext& app, Hooks hooks, std::chrono::nanoseconds interval)
    : app_(app), hooks_(std::move(hooks)), interval_(interval) {}

void FrameLoop::run(TimePoint deadline) {
    while (turn(deadline)) {
    }
}

FrameLoop::TimePoint FrameLoop::nextDeadline(TimePoint previous, TimePoint started, std::chrono::nanoseconds interval) {
    // On the grid of the previous deadlines, so a frame that starts a little late does
    // not push every later one; a loop a whole interval behind (or idle) starts afresh.
    if (started - previous < interval) return previous + interval;
    return started + interval;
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
        nextFrame_ = nextDeadline(nextFrame_, now, interval_);
        if (hooks_.afterFrame && !hooks_.afterFrame()) return false;
        return !app_.quitRequested();
    }

    TimePoint until = deadline;
    if (wanted) {
        until = std::min(until, nextFrame_);
    } else {
        app_.beginIdle();
        const double due = app_.secondsUntilDue();
        if (std::isfinite(due)) {
            const auto wait = std::chrono::duration_cast<steady_clock::duration>(std::chrono::duration<double>(due));
            until = std::min(until, now + wait);
        }
    }
    // The sockets' wait counts whole milliseconds. Waiting the rounded-up figure would
    // start every frame up to a millisecond late, so it waits the whole milliseconds and
    // sleeps the last fraction precisely.
    if (until != TimePoint::max() && until - now < std::chrono::milliseconds(1)) {
        std::this_thread::sleep_until(until);
        return true;
    }
    fds_.clear();
    fds_.push_back({app_.wakeup().fd()});
    if (hooks_.descriptors) hooks_.descriptors(fds_);
    auto left = until == TimePoint::max() ? std::chrono::milliseconds(1 << 30)
                                          : std::chrono::floor<std::chrono::milliseconds>(until - now);
    if (hooks_.longestWait) left = std::min(left, hooks_.longestWait());
    app_.http().wait(fds_, left);
    if (fds_[0].ready) app_.runWakeHandlers();
    app_.serviceTransfers();
    return true;
}

}  // namespace platform
