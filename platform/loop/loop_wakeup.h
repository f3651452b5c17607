#pragma once
// Wakes the frame loop from another thread: a worker that finished something the main
// thread must pick up calls notify(), and the loop's wait returns at once. Notifications
// coalesce; the loop drains them before it runs what they announced.
namespace platform {

class LoopWakeup {
public:
    LoopWakeup();
    ~LoopWakeup();
    LoopWakeup(const LoopWakeup&) = delete;
    LoopWakeup& operator=(const LoopWakeup&) = delete;

    // Safe from any thread, async-signal-safe, never blocks.
    void notify();
    // The descriptor the loop waits on: readable while a notification is pending.
    int fd() const { return fd_; }
    // Called by the loop (main thread): true when a notification came since the last call.
    bool drain();

private:
    int fd_ = -1;
};

}  // namespace platform
