/*
 * Runs coroutine tasks one step at a time, from one wait to the next. start() runs the first step
 * at once; when a task awaits, suspend() or suspendOnEvent() records in its entry what it waits
 * for. The resume passes and signal() then pick tasks whose wait is over and hand them to
 * resume(), which also clears away finished ones. tasks_ and order_ hold the same ids, so start()
 * and destroy() change both together.
 */
#include "platform/loop/scheduler.h"

#include <algorithm>
#include <limits>

#include <spdlog/spdlog.h>

#include "platform/util/main_thread.h"

namespace platform {

namespace detail {
// task.h only forward-declares Scheduler, so its awaitables reach it through these functions.
// start() has set the promise's scheduler and id before the first step can await.
void suspendOn(Task::Handle h, WaitKind kind, double seconds, TransferId transfer, HttpResult* slot) {
    auto& p = h.promise();
    p.scheduler->suspend(p.id, kind, seconds, transfer, slot);
}
HttpTransport& transportOf(Task::Handle h) { return h.promise().scheduler->transport(); }
bool suspendOnEvent(Task::Handle h, std::uint64_t event) {
    auto& p = h.promise();
    return p.scheduler->suspendOnEvent(p.id, event);
}
}  // namespace detail

Scheduler::Scheduler(HttpTransport& transport, const Clocks& clocks) : transport_(transport), clocks_(clocks) {}

Scheduler::~Scheduler() { stopAll(); }

TaskHandle Scheduler::start(Behaviour* owner, std::string name, Task task) {
    Task::Handle h = task.release();
    if (!h) return {};
    TaskId id = nextId_++;
    h.promise().scheduler = this;
    h.promise().id = id;
    tasks_.emplace(id, Entry{h, owner, std::move(name)});
    order_.push_back(id);
    resume(id);  // runs up to its first wait, as a direct call would
    return TaskHandle{id};
}

void Scheduler::suspend(TaskId id, detail::WaitKind kind, double seconds, TransferId transfer, HttpResult* slot) {
    auto it = tasks_.find(id);
    if (it == tasks_.end()) return;
    Entry& e = it->second;
    e.wait = kind;
    e.slot = slot;
    e.transfer = transfer;
    switch (kind) {
        // The deadline is fixed when the wait begins: at 10.0 scaled seconds, a wait of 0.5 is due
        // at 10.5.
        case detail::WaitKind::ScaledTime: e.due = clocks_.scaled + seconds; break;
        case detail::WaitKind::RealTime: e.due = clocks_.real + seconds; break;
        // Armed in frame 7, the task stays suspended until beginFrame() has moved the count to 8.
        case detail::WaitKind::NextFrame: e.frameArmed = frame_; break;
        case detail::WaitKind::Transfer: byTransfer_[transfer] = id; break;
        default: break;
    }
}

bool Scheduler::suspendOnEvent(TaskId id, std::uint64_t event) {
    if (signalled_.erase(event) != 0) return false;  // already there: go on without waiting
    auto it = tasks_.find(id);
    if (it == tasks_.end()) return true;
    it->second.wait = detail::WaitKind::Event;
    it->second.event = event;
    byEvent_[event] = id;
    return true;
}

void Scheduler::signal(std::uint64_t event) {
    SHOP_ASSERT_MAIN_THREAD();
    const auto waiting = byEvent_.find(event);
    if (waiting == byEvent_.end()) {
        // Kept in a set, so repeated signals before the await let just one await pass.
        signalled_.insert(event);
        return;
    }
    const TaskId id = waiting->second;
    // Removed before resuming, because the resumed step may await the same id and register it
    // anew.
    byEvent_.erase(waiting);
    auto it = tasks_.find(id);
    if (it == tasks_.end() || it->second.wait != detail::WaitKind::Event || it->second.event != event) return;
    it->second.event = 0;
    resume(id);
}

void Scheduler::resume(TaskId id) {
    auto it = tasks_.find(id);
    if (it == tasks_.end()) return;
    Task::Handle h = it->second.handle;
    it->second.wait = detail::WaitKind::Ready;
    ++steps_;
    // Marks the step as running, so stop() postpones destroying this task. Steps nest when one
    // task starts or signals another.
    resuming_.push_back(id);
    h.resume();
    resuming_.pop_back();
    // The step may have started tasks, which can rehash the map, or removed some, so the old
    // iterator is not reused.
    it = tasks_.find(id);
    if (it == tasks_.end()) return;
    if (isSelfStopped(id)) {
        // An inner step leaves this to the outermost one: a task on the pending list may still be
        // running further out.
        if (resuming_.empty()) reapSelfStopped();
        return;
    }
    // The final suspend keeps the frame alive after the body ends, so the stored error can be read
    // before destroy() frees it.
    if (h.done()) {
        if (auto err = h.promise().error) {
            std::string what = "unknown error";
            try {
                std::rethrow_exception(err);
            } catch (const std::exception& ex) {
                what = ex.what();
            } catch (...) {
            }
            spdlog::error("task '{}' ended with an error: {}", it->second.name, what);
        }
        destroy(id);
    }
}

void Scheduler::destroy(TaskId id) {
    auto it = tasks_.find(id);
    if (it == tasks_.end()) return;
    // The entry leaves the tables before its frame is destroyed, since destructors in the frame
    // may call back into the scheduler and must find the task gone.
    Entry e = std::move(it->second);
    tasks_.erase(it);
    if (e.transfer) byTransfer_.erase(e.transfer);
    if (e.event) byEvent_.erase(e.event);
    order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
    e.handle.destroy();  // runs destructors of the frame: guards cancel their transfers
}

void Scheduler::stop(TaskHandle h) {
    if (!h) return;
    if (!tasks_.count(h.id)) return;
    if (std::find(resuming_.begin(), resuming_.end(), h.id) != resuming_.end()) {
        // A coroutine cannot be destroyed while it runs: this task (or one that resumed
        // it) stopped it mid-step. It is dropped as soon as its step has suspended.
        if (!isSelfStopped(h.id)) pendingSelfStop_.push_back(h.id);
        return;
    }
    destroy(h.id);
}

void Scheduler::stopNamed(const Behaviour* owner, std::string_view name) {
    // Gathered first because stop() can erase from order_, which would invalidate a loop over it.
    std::vector<TaskId> ids;
    for (TaskId id : order_) {
        auto& e = tasks_.at(id);
        if (e.owner == owner && e.name == name) ids.push_back(id);
    }
    for (TaskId id : ids) stop(TaskHandle{id});
}

void Scheduler::stopOwned(const Behaviour* owner) {
    std::vector<TaskId> ids;
    for (TaskId id : order_)
        if (tasks_.at(id).owner == owner) ids.push_back(id);
    for (TaskId id : ids) stop(TaskHandle{id});
}

void Scheduler::stopAll() {
    std::vector<TaskId> ids = order_;
    for (TaskId id : ids) stop(TaskHandle{id});
}

bool Scheduler::running(TaskHandle h) const {
    if (!h) return false;
    // A task stopped during its own step counts as not running, although its entry stays until
    // that step has suspended.
    return tasks_.count(h.id) != 0 && !isSelfStopped(h.id);
}

bool Scheduler::runningNamed(const Behaviour* owner, std::string_view name) const {
    for (auto& [id, e] : tasks_)
        if (e.owner == owner && e.name == name && running(TaskHandle{id})) return true;
    return false;
}

bool Scheduler::isSelfStopped(TaskId id) const {
    return std::find(pendingSelfStop_.begin(), pendingSelfStop_.end(), id) != pendingSelfStop_.end();
}

void Scheduler::resumeTimersAndFrames() {
    // Fixed before any step runs: a task that waits again during this pass, even for zero seconds,
    // is left for a later one.
    std::vector<TaskId> due;
    for (TaskId id : order_) {
        const Entry& e = tasks_.at(id);
        bool ready = (e.wait == detail::WaitKind::ScaledTime && clocks_.scaled >= e.due) ||
                     (e.wait == detail::WaitKind::RealTime && clocks_.real >= e.due) ||
                     (e.wait == detail::WaitKind::NextFrame && e.frameArmed < frame_);
        if (ready) due.push_back(id);
    }
    for (TaskId id : due) {
        resume(id);
    }
}

void Scheduler::resumeTransfers(std::vector<std::pair<TransferId, HttpResult>> finished) {
    for (auto& [tid, result] : finished) {
        auto bt = byTransfer_.find(tid);
        if (bt == byTransfer_.end()) continue;  // its task was stopped: nothing to resume
        TaskId id = bt->second;
        byTransfer_.erase(bt);
        auto it = tasks_.find(id);
        if (it == tasks_.end() || it->second.wait != detail::WaitKind::Transfer || it->second.transfer != tid)
            continue;
        // The slot lies in the Fetch awaiter inside the suspended frame. It is filled before
        // resume(), because await_resume() moves the result out.
        if (it->second.slot) *it->second.slot = std::move(result);
        it->second.transfer = 0;
        resume(id);
    }
}

// Timers due at 12.0 and 10.5 scaled seconds give 10.5. Transfer and event waits add nothing,
// since neither a clock nor a frame ends them.
Scheduler::Due Scheduler::nextDue() const {
    constexpr double never = std::numeric_limits<double>::infinity();
    Due due{never, never, false};
    for (const auto& [id, e] : tasks_) {
        switch (e.wait) {
            case detail::WaitKind::ScaledTime: due.scaled = std::min(due.scaled, e.due); break;
            case detail::WaitKind::RealTime: due.real = std::min(due.real, e.due); break;
            case detail::WaitKind::NextFrame:
            case detail::WaitKind::EndOfFrame: due.frameWaiters = true; break;
            default: break;
        }
    }
    return due;
}

void Scheduler::resumeEndOfFrame() {
    std::vector<TaskId> due;
    for (TaskId id : order_)
        if (tasks_.at(id).wait == detail::WaitKind::EndOfFrame) due.push_back(id);
    for (TaskId id : due) {
        resume(id);
    }
}

void Scheduler::reapSelfStopped() {
    if (!resuming_.empty()) return;
    while (!pendingSelfStop_.empty()) {
        // Destroying a frame can run code that stops further tasks, so the list is moved out first
        // and checked again until it stays empty.
        auto ids = std::move(pendingSelfStop_);
        pendingSelfStop_.clear();
        for (TaskId id : ids) destroy(id);
    }
}

}  // namespace platform
