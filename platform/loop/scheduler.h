#pragma once
// Keeps every running task and resumes them when their wait is over. Ready queues hold
// task ids and every id is looked up again right before resuming, because an earlier
// step of the same frame may have stopped that task.
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/loop/task.h"

namespace platform {

class Behaviour;

class Scheduler {
public:
    struct Clocks {
        double scaled = 0;  // scaled seconds since the app started
        double real = 0;    // real seconds since the app started
    };

    Scheduler(HttpTransport& transport, const Clocks& clocks);
    ~Scheduler();

    TaskHandle start(Behaviour* owner, std::string name, Task task);
    void stop(TaskHandle h);
    void stopNamed(const Behaviour* owner, std::string_view name);
    void stopOwned(const Behaviour* owner);
    void stopAll();
    bool running(TaskHandle h) const;
    bool runningNamed(const Behaviour* owner, std::string_view name) const;
    std::size_t count() const { return tasks_.size(); }

    // Frame steps, in the order the frame loop calls them.
    void beginFrame() { ++frame_; }
    void resumeTimersAndFrames();                                  // due timers, next-frame waits
    void resumeTransfers(std::vector<std::pair<TransferId, HttpResult>> finished);
    void resumeEndOfFrame();
    // Resumes a task suspended on an External wait; nothing when it was stopped meanwhile.
    void resumeExternal(TaskId id);

    HttpTransport& transport() { return transport_; }

    // Used by the awaitables.
    void suspend(TaskId id, detail::WaitKind kind, double seconds, TransferId transfer, HttpResult* slot);

private:
    struct Entry {
        Task::Handle handle;
        Behaviour* owner = nullptr;
        std::string name;
        detail::WaitKind wait = detail::WaitKind::Ready;
        double due = 0;
        std::uint64_t frameArmed = 0;
        TransferId transfer = 0;
        HttpResult* slot = nullptr;
    };
    void resume(TaskId id);
    void destroy(TaskId id);
    bool isSelfStopped(TaskId id) const;
    void reapSelfStopped();

    HttpTransport& transport_;
    const Clocks& clocks_;
    std::unordered_map<TaskId, Entry> tasks_;
    std::unordered_map<TransferId, TaskId> byTransfer_;
    std::vector<TaskId> order_;  // start order, for fair, repeatable resumption
    TaskId nextId_ = 1;
    std::uint64_t frame_ = 0;
    std::vector<TaskId> resuming_;        // tasks whose step is running, innermost last
    std::vector<TaskId> pendingSelfStop_; // stopped while running; dropped once suspended
};

}  // namespace platform
