#pragma once
// Coroutine tasks. A task belongs to a behaviour and only the frame loop resumes it.
// Destroying a task's frame runs the destructors of whatever it holds, so a transfer
// held by a stopped task is cancelled by its guard on every way out.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include "platform/net/transport.h"

namespace platform {

class Scheduler;
using TaskId = std::uint64_t;

struct TaskHandle {
    TaskId id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(TaskHandle, TaskHandle) = default;
};

class Task {
public:
    struct promise_type {
        Scheduler* scheduler = nullptr;
        TaskId id = 0;
        Task get_return_object() { return Task{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
        std::exception_ptr error;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : h_(h) {}
    Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Task() {
        if (h_) h_.destroy();
    }
    Handle release() { return std::exchange(h_, {}); }

private:
    Handle h_;
};

// Cancels its transfer when destroyed before the transfer was collected.
class TransferGuard {
public:
    TransferGuard() = default;
    TransferGuard(HttpTransport& t, TransferId id) : transport_(&t), id_(id) {}
    TransferGuard(TransferGuard&& o) noexcept
        : transport_(std::exchange(o.transport_, nullptr)), id_(std::exchange(o.id_, 0)) {}
    TransferGuard& operator=(TransferGuard&& o) noexcept {
        if (this != &o) {
            reset();
            transport_ = std::exchange(o.transport_, nullptr);
            id_ = std::exchange(o.id_, 0);
        }
        return *this;
    }
    ~TransferGuard() { reset(); }
    void reset() {
        if (transport_ && id_) transport_->cancel(id_);
        transport_ = nullptr;
        id_ = 0;
    }
    void finished() { transport_ = nullptr; }
    TransferId id() const { return id_; }
    HttpTransport* transport() const { return transport_; }

private:
    HttpTransport* transport_ = nullptr;
    TransferId id_ = 0;
};

namespace detail {
enum class WaitKind { Ready, ScaledTime, RealTime, NextFrame, EndOfFrame, Transfer, Event };
void suspendOn(Task::Handle h, WaitKind kind, double seconds = 0, TransferId transfer = 0,
               HttpResult* slot = nullptr);
HttpTransport& transportOf(Task::Handle h);
bool suspendOnEvent(Task::Handle h, std::uint64_t event);
}  // namespace detail

// co_await seconds(0.5): scaled time (the app's time scale applies).
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const { detail::suspendOn(h, detail::WaitKind::ScaledTime, seconds); }
    void await_resume() const noexcept {}
};
inline WaitSeconds seconds(double s) { return {s}; }

// co_await realSeconds(2): unscaled time.
struct WaitRealSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const { detail::suspendOn(h, detail::WaitKind::RealTime, seconds); }
    void await_resume() const noexcept {}
};
inline WaitRealSeconds realSeconds(double s) { return {s}; }

struct WaitNextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const { detail::suspendOn(h, detail::WaitKind::NextFrame); }
    void await_resume() const noexcept {}
};
inline WaitNextFrame nextFrame() { return {}; }

struct WaitEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const { detail::suspendOn(h, detail::WaitKind::EndOfFrame); }
    void await_resume() const noexcept {}
};
inline WaitEndOfFrame endOfFrame() { return {}; }

// co_await event(id): waits until the main thread calls Scheduler::signal(id) for an id
// from Scheduler::newEvent(), e.g. in a wake handler once a worker thread has finished.
// A signal that came first lets the await pass at once.
struct WaitEvent {
    std::uint64_t id;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Task::Handle h) const { return detail::suspendOnEvent(h, id); }
    void await_resume() const noexcept {}
};
inline WaitEvent event(std::uint64_t id) { return {id}; }

// co_await fetch(request): starts the transfer when awaited and gives its result. The
// awaiter lives in the coroutine frame, so stopping the task cancels the transfer.
class Fetch {
public:
    explicit Fetch(HttpRequest r) : request_(std::move(r)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) {
        HttpTransport& t = detail::transportOf(h);
        guard_ = TransferGuard(t, t.start(std::move(request_)));
        detail::suspendOn(h, detail::WaitKind::Transfer, 0, guard_.id(), &result_);
    }
    HttpResult await_resume() {
        guard_.finished();
        return std::move(result_);
    }
    TransferId id() const { return guard_.id(); }

private:
    HttpRequest request_;
    TransferGuard guard_;
    HttpResult result_;
};
inline Fetch fetch(HttpRequest r) { return Fetch(std::move(r)); }

}  // namespace platform
