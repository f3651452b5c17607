#pragma once
#include <chrono>
#include <cstdint>

namespace platform {

// Real seconds since some fixed start.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() = 0;
};

class SteadyClock : public Clock {
public:
    double now() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Tests move time by hand.
class ManualClock : public Clock {
public:
    double now() override { return t_; }
    void advance(double s) { t_ += s; }

private:
    double t_ = 0;
};

struct FrameTime {
    double time = 0;              // scaled seconds since the app started
    double realTime = 0;          // real seconds since the app started
    double deltaTime = 0;         // scaled seconds of this frame
    double unscaledDeltaTime = 0; // real seconds of this frame
    double timeScale = 1;
    double maxDelta = 0.25;       // a stall never jumps scaled time further than this
    std::uint64_t frameCount = 0;
};

}  // namespace platform
