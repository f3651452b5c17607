#pragma once
// A virtual X display of a test's own (Xvfb on a display number the server picks), so
// window tests run on a machine without a screen and never meet another test's windows.
// While it runs, DISPLAY names it and SDL_VIDEODRIVER is unset in this process, so the
// programs a test starts open their windows there.
#include <optional>
#include <string>

#include "tests/support/live_shop.h"

namespace testing_support {

class VirtualDisplay {
public:
    VirtualDisplay() = default;
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // False when Xvfb is not installed or does not come up.
    bool start(int width, int height);
    const std::string& name() const { return name_; }  // ":N"

    // Runs a shell command line of the test's own tools (xprop, xdotool ...) on this
    // display; its standard output, or nothing when it failed.
    std::optional<std::string> run(const std::string& command) const;
    // The id of the app's top window (found by its class), or "" when none shows within
    // `seconds`.
    std::string waitForWindow(const std::string& windowClass, double seconds = 20) const;

private:
    ChildProcess server_;
    std::string name_;
    std::string savedDriver_, savedAsan_;
    bool hadDriver_ = false, hadAsan_ = false;
};

}  // namespace testing_support
