#pragma once
// Whether this device can run an AR session, and getting its AR service installed: the
// session state (one value for the whole app), the availability check, the install and
// a state-change notification delivered on the main thread. A desktop has no AR
// hardware, so the device is simulated: a profile names how it behaves and how long
// each step takes, so every path can be seen in the app and in tests.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {
class AppContext;
}

namespace platform::ar {

// The values are fixed: controllers and stored settings use the numbers.
enum class SessionState : int {
    None = 0,
    Unsupported = 1,
    CheckingAvailability = 2,
    NeedsInstall = 3,
    Installing = 4,
    Ready = 5,
    SessionInitializing = 6,
    SessionTracking = 7,
};

struct DeviceProfile {
    enum class Kind {
        Ready,                // ready at once
        CheckingThenReady,    // checking for checkSeconds, then ready
        CheckingThenUnsupported,
        NeedsInstall,         // needs install; an install takes installSeconds, then ready
        Unsupported,
        None,                 // never reports anything
    };
    Kind kind = Kind::Ready;
    double checkSeconds = 1.5;
    double installSeconds = 3;

    // "ready", "checking-ready", "checking-unsupported", "install", "unsupported",
    // "none"; false for any other name.
    static bool fromName(const std::string& name, DeviceProfile& out);
};

class ArSessionService {
public:
    using Handler = std::function<void(SessionState)>;

    // `now` gives real (unscaled) seconds.
    ArSessionService(DeviceProfile profile, std::function<double()> now);

    // The device wakes on the first question asked of it.
    SessionState state();
    // Starts deciding availability; returns once the state is decided or being decided.
    void checkAvailability();
    // Asks for the AR service to be installed; the returned id is done once that attempt
    // is over (at once when nothing needs installing).
    std::uint64_t install();
    bool installDone(std::uint64_t id) const;
    std::uint64_t installsRequested() const { return installsStarted_; }

    std::uint64_t subscribe(Handler h);
    void unsubscribe(std::uint64_t id);  // unknown ids are ignored
    std::size_t subscriberCount() const { return handlers_.size(); }

    // A running session reports initialising and tracking through this.
    void setState(SessionState s);

    // Moves the simulated device along and announces the changes since the last tick;
    // the frame loop calls it at the start of every frame.
    void tick();
    // When the next tick has something to do, on the clock it was given (infinity: not
    // until something asks).
    double nextDue() const;

private:
    void wake();
    void change(SessionState s);

    DeviceProfile profile_;
    std::function<double()> now_;
    bool awake_ = false;
    SessionState state_ = SessionState::None;
    double decideAt_ = -1;       // when a running check decides
    double installEndsAt_ = -1;  // when a running install ends
    std::uint64_t installsStarted_ = 0, installsEnded_ = 0;
    std::vector<SessionState> pending_;  // changes not yet announced
    std::vector<std::pair<std::uint64_t, Handler>> handlers_;
    std::uint64_t nextHandler_ = 1;
};

// The app's one service: made on first use from the settings "arDevice",
// "arCheckSeconds" and "arInstallSeconds"; the frame loop ticks it.
ArSessionService& arSession(AppContext& app);

}  // namespace platform::ar
