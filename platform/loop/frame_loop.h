#pragma once
// The run loop around AppContext::frame(). Between frames it sleeps on the transport's
// sockets, the app's wakeup and the front end's descriptors together, until the next
// frame is due or something arrives. A transfer that finishes resumes its task at once,
// between frames; frames are drawn at their own pace and only while there is work for
// one, so an app with nothing due sleeps.
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/net/transport.h"

namespace platform {

class AppContext;

class FrameLoop {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // What the front end adds; every hook may be empty.
    struct Hooks {
        // Input and commands since the last turn; false ends the run.
        std::function<bool()> pump;
        // Descriptors to wait on this turn besides the transport's and the wakeup.
        std::function<void(std::vector<WaitFd>&)> descriptors;
        // Frames the front end needs for its own reasons (a command spanning frames).
        std::function<bool()> wantsFrames;
        // Right before and right after each frame; false ends the run.
        std::function<bool()> beforeFrame;
        std::function<bool()> afterFrame;
        // The longest single wait (events that come without a descriptor to wait on).
        std::function<std::chrono::milliseconds()> longestWait;
    };

    explicit FrameLoop(AppContext& app, Hooks hooks = {},
                       std::chrono::nanoseconds interval = std::chrono::nanoseconds(16'666'667));

    // Turns until the app quits, a hook ends the run, or `deadline` passes.
    void run(TimePoint deadline = TimePoint::max());
    // One turn: a frame when one is due, otherwise one wait and what it brought.
    // False when the run is over.
    bool turn(TimePoint deadline = TimePoint::max());

    std::uint64_t frames() const { return frames_; }

    // When the frame after one that started at `started` is due, given the deadline it
    // was started for.
    static TimePoint nextDeadline(TimePoint previous, TimePoint started, std::chrono::nanoseconds interval);

private:
    AppContext& app_;
    Hooks hooks_;
    std::chrono::nanoseconds interval_;
    TimePoint nextFrame_{};
    std::uint64_t frames_ = 0;
    std::vector<WaitFd> fds_;
};

}  // namespace platform
