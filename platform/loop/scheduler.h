#pragma once
// Keeps every running task and resumes them when their wait is over. Ready queues hold
// task ids and every id is looked up again right before resuming, because an earlier
// step of the same frame may have stopped that task.
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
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
    // Events a task may await (co_await event(id)); signal() resumes the task waiting on
    // the id at once, or lets its later await pass. Main thread only.
    std::uint64_t newEvent() { return nextEvent_++; }
    void signal(std::uint64_t event);
    bool suspendOnEvent(TaskId id, std::uint64_t event);

    // What the loop may sleep until: the earliest due timer on each clock (infinity when
    // none), and whether any task waits for the next frame or the end of one.
    struct Due {
        double scaled;
        double real;
        bool frameWaiters = false;
    };
    Due nextDue() const;
    // Counts task steps run so far; the loop compares it to see whether anything moved.
    std::uint64_t steps() const { return steps_; }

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
        std::uint64_t event = 0;
    };
    void resume(TaskId id);
    void destroy(TaskId id);
    bool isSelfStopped(TaskId id) const;
    void reapSelfStopped();

    HttpTransport& transport_;
    const Clocks& clocks_;
    std::unordered_map<TaskId, Entry> tasks_;
    std::unordered_map<TransferId, TaskId> byTransfer_;
    std::unordered_map<std::uint64_t, TaskId> byEvent_;
    std::unordered_set<std::uint64_t> signalled_;  // signalled before anyone awaited
    std::uint64_t nextEvent_ = 1;
    std::vector<TaskId> order_;  // start order, for fair, repeatable resumption
    TaskId nextId_ = 1;
    std::uint64_t frame_ = 0;
    std::uint64_t steps_ = 0;
    std::vector<TaskId> resuming_;        // tasks whose step is running, innermost last
    std::vector<TaskId> pendingSelfStop_; // stopped while running; dropped once suspended
};

}  // namespace platform
