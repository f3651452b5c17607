/*
 * Plays out the AR session states of a configured device profile against a clock. The first use
 * wakes the service and sets its starting state; checks and installs then run as due times that
 * tick compares with now_. Changes after waking go through change, which queues them, and tick
 * hands the queue to the subscribers. nextDue reports when tick next has work. arSession creates
 * the service on first request, keeps it in the app's state and hooks tick into the frame loop.
 */
#include "platform/ar/session/ar_session_state.h"

#include <algorithm>
#include <limits>

#include <memory>

#include <spdlog/spdlog.h>

#include "platform/loop/app_context.h"

namespace platform::ar {

bool DeviceProfile::fromName(const std::string& name, DeviceProfile& out) {
    static const std::pair<const char*, Kind> names[] = {
        {"ready", Kind::Ready},
        {"checking-ready", Kind::CheckingThenReady},
        {"checking-unsupported", Kind::CheckingThenUnsupported},
        {"install", Kind::NeedsInstall},
        {"unsupported", Kind::Unsupported},
        {"none", Kind::None},
    };
    for (const auto& [n, k] : names)
        if (name == n) {
            // Only the kind is written, and only on a match: after an unknown name the caller's
            // profile is unchanged.
            out.kind = k;
            return true;
        }
    return false;
}

ArSessionService::ArSessionService(DeviceProfile profile, std::function<double()> now)
    : profile_(profile), now_(std::move(now)) {}

void ArSessionService::wake() {
    // Runs once; a second pass would put the state back to the profile's start. The starting state
    // is set directly, so subscribers get no report of it.
    if (awake_) return;
    awake_ = true;
    using K = DeviceProfile::Kind;
    switch (profile_.kind) {
        case K::Ready: state_ = SessionState::Ready; break;
        case K::CheckingThenReady:
        case K::CheckingThenUnsupported:
            state_ = SessionState::CheckingAvailability;
            // With checkSeconds at 2, a wake at time 10 is decided by the first tick from 12 on.
            decideAt_ = now_() + profile_.checkSeconds;
            break;
        case K::NeedsInstall: state_ = SessionState::NeedsInstall; break;
        case K::Unsupported: state_ = SessionState::Unsupported; break;
        case K::None: state_ = SessionState::None; break;
    }
}

SessionState ArSessionService::state() {
    wake();
    return state_;
}

void ArSessionService::checkAvailability() { wake(); }

std::uint64_t ArSessionService::install() {
    wake();
    // Ids count up from request to request, so one number, installsEnded_, can mark all attempts
    // up to it as over. If request 1 starts the install and request 2 comes while it runs, the end
    // sets installsEnded_ to 2 and both are done.
    const std::uint64_t id = ++installsStarted_;
    if (state_ == SessionState::NeedsInstall) {
        installEndsAt_ = now_() + profile_.installSeconds;
        change(SessionState::Installing);
    } else if (state_ != SessionState::Installing) {
        installsEnded_ = installsStarted_;  // nothing to install: the attempt is over
    }
    // While an install runs, a further request ends together with it.
    return id;
}

bool ArSessionService::installDone(std::uint64_t id) const { return id <= installsEnded_; }

std::uint64_t ArSessionService::subscribe(Handler h) {
    handlers_.emplace_back(nextHandler_, std::move(h));
    return nextHandler_++;
}

void ArSessionService::unsubscribe(std::uint64_t id) {
    std::erase_if(handlers_, [id](const auto& e) { return e.first == id; });
}

void ArSessionService::setState(SessionState s) {
    // Waking first matters: otherwise the first later call that wakes the service would overwrite
    // this state with the profile's start.
    wake();
    change(s);
}

void ArSessionService::change(SessionState s) {
    // Setting the current state again queues no report.
    if (s == state_) return;
    spdlog::debug("AR session state {} -> {}", static_cast<int>(state_), static_cast<int>(s));
    state_ = s;
    // Delivered by the next tick, never from inside the call that caused the change.
    pending_.push_back(s);
}

double ArSessionService::nextDue() const {
    // Zero means due at once, since queued changes wait for a tick; infinity means nothing is
    // scheduled.
    if (!pending_.empty()) return 0;
    double due = std::numeric_limits<double>::infinity();
    if (!awake_) return due;
    if (decideAt_ >= 0) due = std::min(due, decideAt_);
    if (installEndsAt_ >= 0) due = std::min(due, installEndsAt_);
    return due;
}

void ArSessionService::tick() {
    if (!awake_) return;
    const double t = now_();
    if (decideAt_ >= 0 && t >= decideAt_) {
        // A negative time means no timer is set, so clearing it keeps the next tick from deciding
        // again.
        decideAt_ = -1;
        change(profile_.kind == DeviceProfile::Kind::CheckingThenUnsupported ? SessionState::Unsupported
                                                                              : SessionState::Ready);
    }
    if (installEndsAt_ >= 0 && t >= installEndsAt_) {
        installEndsAt_ = -1;
        installsEnded_ = installsStarted_;
        change(SessionState::Ready);
    }
    // The queue is taken out before any handler runs, so changes that handlers cause wait for the
    // next tick. The clear gives the moved-from vector a known empty state.
    auto changes = std::move(pending_);
    pending_.clear();
    for (SessionState s : changes) {
        // A handler may subscribe or unsubscribe others: walk the ids as they were.
        std::vector<std::uint64_t> ids;
        for (const auto& e : handlers_) ids.push_back(e.first);
        // Each id is looked up afresh: a handler removed by an earlier one is skipped, and one
        // added during this change is first called for the next change.
        for (auto id : ids)
            for (const auto& e : handlers_)
                if (e.first == id) {
                    // The copy keeps the function alive if the handler unsubscribes itself or the
                    // vector grows during the call; the break then leaves the loop before its
                    // iterator, which may be invalid, is used again.
                    Handler h = e.second;
                    h(s);
                    break;
                }
    }
}

namespace {
// Holding the service by pointer keeps its address fixed, which the frame hook's raw pointer
// relies on.
struct ServiceSlot {
    std::unique_ptr<ArSessionService> service;
};
}  // namespace

ArSessionService& arSession(AppContext& app) {
    auto& slot = app.state().get<ServiceSlot>();
    // The settings are read and the hook is added only on creation, so later calls neither pick up
    // new settings nor tick the service twice.
    if (!slot.service) {
        DeviceProfile p;
        const std::string name = app.settings().get("arDevice", "ready");
        if (!DeviceProfile::fromName(name, p)) spdlog::warn("unknown AR device profile \"{}\"; using \"ready\"", name);
        p.checkSeconds = app.settings().getNumber("arCheckSeconds", p.checkSeconds);
        p.installSeconds = app.settings().getNumber("arInstallSeconds", p.installSeconds);
        AppContext* a = &app;
        slot.service = std::make_unique<ArSessionService>(p, [a] { return a->time().realTime; });
        ArSessionService* s = slot.service.get();
        app.addFrameHook([s] { s->tick(); }, [s] { return s->nextDue(); });
    }
    return *slot.service;
}

}  // namespace platform::ar
